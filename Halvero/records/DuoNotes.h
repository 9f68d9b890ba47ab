#pragma once

#include "records/FolderMove.h"
#include "records/NoteRepository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace halvero {

class DuoSummaryCache;

// One free note as the list shows it, derived afresh from its file.
struct DuoNote {
    QString id; // the file name, ".md" included
    QString title;
    QString excerpt;
    QDateTime modified;
    QDateTime created;
    int words = 0;
    bool isArticle = false;

    bool operator==(const DuoNote &) const = default;
};

// The free-notes folder: one Markdown file per note, named after its title,
// and one shared "assets" folder for pictures, files and recordings. There is
// no index in the folder: the files are the truth, and a listing reads again
// every file whose status changed since this repository (or a copy) last
// read it, or since it was kept in the summary file (keepSummariesIn).
class DuoNoteRepository {
public:
    using Clock = std::function<QDateTime()>;
    // A link or image target of a note to the file or web address it names.
    using Resolver = std::function<std::optional<QUrl>(const QString &target)>;

    static inline const QString assetsFolder = QStringLiteral("assets");

    // The clock gives "now" for missing file dates and the stamps of pasted
    // pictures.
    explicit DuoNoteRepository(QString root, Clock clock = {});

    const QString &root() const { return m_root; }
    // Keeps the listing's summaries in file across runs too (shared by
    // copies of this repository); a later listing trusts an entry only while
    // its note's status is unchanged.
    void keepSummariesIn(const QString &file);
    QString assets() const;
    // nullopt for an id that is not a plain file name.
    std::optional<QString> url(const QString &id) const;

    // Newest modification first; an unreadable folder gives an empty list.
    // A note file that cannot be read (not UTF-8, too large, a pipe or
    // device, a link out of the folder) is left out and, when problems is
    // given, named there with the message to show.
    QList<DuoNote> list(QStringList *problems = nullptr) const;
    static DuoNote summary(const QString &id, const QString &text, const QDateTime &modified,
                           const QDateTime &created);
    static std::optional<QString> title(const QString &text);
    static QString excerpt(const QString &text, const QString &title);
    static QString plain(const QString &line);

    // nullopt when the file is missing, not UTF-8, or cannot be read.
    std::optional<QString> read(const QString &id) const;
    // Throws FileError. Returns the new note's id.
    QString create(const QString &title, const std::optional<QString> &body = std::nullopt) const;
    QString uniqueName(const QString &title, const std::optional<QString> &excluding = std::nullopt) const;
    void save(const QString &id, const QString &text) const;
    // Renames the file to follow the text's title; returns the id from now on.
    QString syncFileName(const QString &id, const QString &text) const;
    static QString fileName(const QString &title);
    // To the Trash; attachments stay.
    void deleteNote(const QString &id) const;

    // Each returns the link path "assets/" + the stored name. Throw FileError.
    QString addImage(const QByteArray &data, const QString &ext) const;
    QString addFile(const QString &source) const;
    QString addAudio(const QString &source, const QString &name) const;

    QUrl resolve(const QString &target) const;

    // A move of the folder that did not happen; the message names what could
    // not be put back, if anything. The minutes folder's move fails alike.
    using MoveError = FolderMove::Error;
    using MoveRecovery = FolderMove::Recovery;

    // Moves every note and attachment into target, whole or not at all;
    // returns the number of notes moved. A note whose name is taken there
    // takes the next free numbered name; an attachment whose name is taken by
    // the same bytes stays behind, by other bytes stops the move before
    // anything moved. A failure part-way moves back what had moved. Throws
    // NoteRepository::StorageError (nested folder) or MoveError.
    //
    // With a journal file a move cut off by a crash is put back, or found
    // finished, at the next start (recoverMove); the caller runs finishMove
    // once it uses the new folder. As with the minutes, only a journal that
    // names inUse, the folder the settings name, is acted on.
    int moveAll(const QString &target, const QString &journal = {}) const;
    static MoveRecovery recoverMove(const QString &journal, const QString &inUse);
    static void finishMove(const QString &journal);
    // Writes the note to destination with its local pictures copied into a
    // sibling "<name>.assets" folder and the links rewritten; returns the
    // number of pictures copied. Throws FileError.
    static int exportNote(const QString &markdown, const Resolver &resolve, const QString &destination);

private:
    QDateTime now() const;
    QString stamp() const;
    QString noteFile(const QString &id) const;
    QString freeAsset(const std::function<QString(int n)> &candidate) const;

    QString m_root;
    Clock m_clock;
    std::shared_ptr<DuoSummaryCache> m_cache;
};

} // namespace halvero
