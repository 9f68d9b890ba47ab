#pragma once

#include "records/FolderMove.h"
#include "records/Notes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>

namespace halvero {

// The minutes on disk: one folder per note under the minutes root, named by
// the note's id, holding note.md, meta.json and assets/. The root is also the
// home of todos.json and the inspirations folder, which moveAll carries along.
//
// A plain value bound to one root; it keeps no cache. Every operation blocks
// while the file system works. Failures other than StorageError are
// FileError.
class NoteRepository {
public:
    class StorageError : public std::exception {
    public:
        enum class Kind { NotWritable, NestedFolder };
        explicit StorageError(Kind kind, QString path = {});
        Kind kind() const { return m_kind; }
        QString path() const { return m_path; }
        // The fixed text the user sees.
        QString message() const;
        const char *what() const noexcept override { return m_what.constData(); }

    private:
        Kind m_kind;
        QString m_path;
        QByteArray m_what;
    };

    // A note folder the listing had to leave out: its meta.json is
    // unreadable, empty, truncated or not UTF-8, or its meta.json or note.md
    // is too large, no regular file, or reached through a link out of the
    // root. Nothing of it is ever written over.
    struct UnreadableNote {
        QString id;
        QString path;    // the file or folder at fault
        QString message; // the text the user sees
        bool operator==(const UnreadableNote &) const = default;
    };

    struct Listing {
        QList<MeetingNote> notes; // newest meeting date first
        QList<UnreadableNote> unreadable; // in listing order
    };

    using Clock = std::function<QDateTime()>;
    // Six lower-case hexadecimal digits for a new id; random by default.
    using SuffixSource = std::function<QString()>;

    explicit NoteRepository(QString root, Clock clock = {}, SuffixSource suffix = {});

    QString root() const { return m_root; }

    MeetingNote create(const QString &title, const QDateTime &date,
                       const std::optional<NoteMeetingLink> &meeting = std::nullopt,
                       const std::optional<QString> &markdown = std::nullopt) const;
    void save(const MeetingNote &note) const;
    // Every readable note, newest meeting date first, and every note folder
    // left out for a fault the user should hear about.
    Listing loadAllReporting() const;
    // The notes of loadAllReporting alone.
    QList<MeetingNote> loadAll() const;
    // nullopt when there is no readable note of that id; problem (when given)
    // receives the fault of a note folder that is there but unreadable.
    std::optional<MeetingNote> load(const QString &id, std::optional<UnreadableNote> *problem = nullptr) const;
    // Moves the note's folder to the Trash.
    void deleteNote(const QString &id) const;
    // Every note folder (one holding a meta.json, readable or not).
    QStringList noteIDs() const;

    NoteAttachment addAttachment(const QString &sourcePath, MeetingNote &note) const;
    NoteAttachment addAttachment(const QByteArray &data, const QString &fileName, MeetingNote &note) const;
    void removeAttachment(const NoteAttachment &attachment, MeetingNote &note) const;

    // Makes the folder and checks it can be written to.
    static void prepare(const QString &folder);

    // A move of the folder that did not happen: what had moved is back in
    // the old folder, or the message names what could not be put back.
    using MoveError = FolderMove::Error;

    // Moves every note folder, the to-dos and the ideas into target, whole
    // or not at all: a failure part-way puts back what had moved and throws
    // MoveError. Returns the number of notes moved; a note whose id the
    // target already holds stays behind.
    //
    // With a journal file the plan is written there before anything moves
    // and marked done at the end, so that a move cut off by a crash is put
    // back at the next start (recoverMove). The old folder's to-dos and ideas
    // that were merged into the target's then stay until finishMove, which
    // the caller runs once it uses the new folder; without a journal they
    // go to the Trash at once.
    int moveAll(const QString &target, const QString &journal = {}) const;

    using MoveRecovery = FolderMove::Recovery;
    // Looks at a journal a moveAll left behind. A move cut off part-way is
    // put back into its old folder and the journal removed (kept, for the
    // next try, when something could not be put back). A move that had
    // completed is reported as finished: the caller switches to its new
    // folder and then runs finishMove. A journal none of whose folders is
    // inUse, the folder the settings name, is set aside untouched.
    static MoveRecovery recoverMove(const QString &journal, const QString &inUse);
    // Sends the merged originals of a completed move to the Trash, clears
    // what it kept for putting things back and removes the journal.
    static void finishMove(const QString &journal);

    static QString makeID(const QDateTime &date);
    static QString uniqueName(const QString &wanted, const QString &folder);

    // Paths of a note; nullopt when the id or file is not a plain name, so a
    // crafted name can never lead outside the note's folder.
    std::optional<QString> folder(const QString &id) const;
    std::optional<QString> assets(const QString &id) const;
    std::optional<QString> url(const NoteAttachment &attachment, const QString &id) const;

    // Markdown import (NoteRepositoryImport.cpp).
    MeetingNote importMarkdown(const QString &path, const QDateTime &date,
                               const std::optional<NoteMeetingLink> &meeting = std::nullopt) const;
    QString copyImages(const QString &markdown, const QString &relativeTo, MeetingNote &note) const;
    // The local file a link target names, relative to a base folder; nullopt
    // for web and data targets and for invalid file URLs.
    static std::optional<QUrl> localFile(const QString &target, const QString &base);
    // A note's link target as a web or file URL.
    std::optional<QUrl> resolve(const QString &target, const QString &id) const;

private:
    QDateTime now() const;
    QString newID() const;
    NoteAttachment registerAttachment(const QString &file, const QString &original, MeetingNote &note) const;
    std::optional<MeetingNote> read(const QString &id, std::optional<UnreadableNote> &problem) const;

    QString m_root;
    Clock m_clock;
    SuffixSource m_suffix;
};

} // namespace halvero
