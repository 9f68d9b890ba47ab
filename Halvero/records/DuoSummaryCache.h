#pragma once

#include "records/DuoNotes.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <time.h>

namespace halvero {

// What a file's status says about its bytes. Any write or rename changes
// the change time, which no program can set back, so an entry whose status
// is unchanged holds what the file still holds.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    FileStamp() = default;
    explicit FileStamp(const struct stat &st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim)
    {
    }

    bool operator==(const FileStamp &other) const;
    // Changed long enough ago that a second change cannot share its status
    // (see DuoSummaryCache).
    bool settled() const;
};

// The note summaries a folder listing made, by file name, each with the
// status its file had when it was read. Shared by copies of a repository.
//
// Optionally kept in a file across runs, so a start does not read every
// note again. The file is only ever a shortcut: an entry is used only while
// its note's status is unchanged, and a file that is unreadable, damaged,
// of another format or for another folder is ignored and written anew.
class DuoSummaryCache {
public:
    struct Entry {
        FileStamp stamp;
        DuoNote note;
    };
    using Entries = QHash<QString, Entry>;

    // Where to keep the entries of the folder root; empty: in memory only.
    void keepIn(const QString &file, const QString &root);
    // What is known, read from the file on first use.
    Entries entries();
    // The entries of a listing that saw the notes named listed; the file is
    // written when they add to or drop from what it holds.
    void update(Entries kept, const QSet<QString> &listed);

    static QByteArray encode(const QString &root, const Entries &entries);
    // nullopt for anything but an intact file of this format for root.
    static std::optional<Entries> decode(const QByteArray &bytes, const QString &root);

private:
    void write(const QByteArray &bytes) const;

    QMutex m_lock;
    Entries m_entries;
    QString m_file;
    QString m_root;
    bool m_loaded = false;
    QHash<QString, FileStamp> m_stored; // what the file holds
};

} // namespace halvero
