#pragma once

#include "records/NoteRepository.h"
#include "records/Notes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace vellora {

using halvero::MeetingNote;
using halvero::NoteAttachment;
using halvero::NoteMeetingLink;
using halvero::NoteRepository;

class CalendarEvent;
class TimerSource;

// The one owner of the minutes: every record of the minutes folder, newest
// meeting date first, and the only path by which a page changes one. A change
// lands in memory at once and reaches the disk at once or 0.6 s after the last
// of a run of changes. The folder is read when the store is built and when it
// moves; it is not watched, so before writing over a file the store checks
// that nobody else has written it since, and keeps the other version if so.
class NoteStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

public:
    using Clock = std::function<QDateTime()>;
    // Reads the playing time of a recording and answers on the main thread,
    // nullopt when the file holds no readable duration.
    using DurationLoader = std::function<void(const QString &path, QObject *context,
                                              std::function<void(std::optional<double>)> done)>;

    // What the store takes from the process; every empty member is the real one.
    struct Environment {
        TimerSource *timers = nullptr;       // the debounce timers
        Clock clock;                         // "now" for stamps and new records
        QSettings *preferences = nullptr;    // where "notesFolder" lives
        NoteRepository::SuffixSource suffix; // the random part of new ids
        DurationLoader durations;
        std::function<void()> stopPlayback;  // before the folder changes
        // Where a move of the folder keeps its plan until it is finished;
        // "Vellora/notes-move.json" in the user's data folder for a store on
        // the configured folder, none for one on a folder of its own.
        QString moveJournal;
    };

    static constexpr double saveDelay = 0.6;

    explicit NoteStore(std::optional<QString> root = std::nullopt, QObject *parent = nullptr);
    NoteStore(std::optional<QString> root, Environment environment, QObject *parent = nullptr);
    ~NoteStore() override;

    const NoteRepository &repo() const { return *m_repo; }
    const QList<MeetingNote> &notes() const { return m_notes; }
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &message);
    // Runs after a successful change of folder, with the new folder.
    std::function<void(const QString &root)> onRootChange;

    // The folders: "Vellora/会议纪要" in the home folder; the older one in
    // the user's data folder; the one to start with.
    static QString defaultRoot();
    static QString legacyRoot();
    static QString configuredRoot(QSettings &preferences, const QString &moveJournal = {});
    // The folder the preferences name, without moving the older one there.
    static QString namedRoot(QSettings &preferences);
    // The preferences the folder is kept in; the page keeps its own state there too.
    QSettings &preferences();
    static QString defaultMoveJournal();
    bool isDefaultRoot() const;

    std::optional<MeetingNote> note(const QString &id) const;
    QList<MeetingNote> notes(const CalendarEvent &event) const;

    std::optional<MeetingNote> create(const QString &title, const QDateTime &date);
    std::optional<MeetingNote> create(const CalendarEvent &event);
    std::optional<MeetingNote> importMarkdown(const QString &path);
    std::optional<MeetingNote> importAudio(const QString &path);

    // Applies the mutation to the record. False when no record has the id, or
    // when a save without debounce failed (the change stays in memory, unsaved).
    bool update(const QString &id, bool debounce, const std::function<void(MeetingNote &)> &mutation);
    // Writes every waiting save now, and retries every failed one.
    void flush();
    // Whether the record has changes the disk does not have yet.
    bool isUnsaved(const QString &id) const;
    // Whether the last save of the record failed and none has succeeded since.
    bool hasFailedSave(const QString &id) const;
    // Moves the record's folder to the Trash.
    void deleteNote(const QString &id);
    // Lists the readable records that came into the folder since it was
    // read (one put back from the Trash, say); listed records stay as they
    // are, unsaved changes and all.
    void pickUpNewRecords();

    // Links the record to the event and moves its meeting date there; a null
    // event removes the link and keeps the date.
    void link(const QString &id, const std::shared_ptr<CalendarEvent> &event);
    void refreshLink(const QString &id, const CalendarEvent &event);

    // Attachments (NoteStoreFiles.cpp).
    std::optional<NoteAttachment> addImage(const QImage &image, const QString &id);
    std::optional<NoteAttachment> addFile(const QString &path, MeetingNote &note);
    void removeAttachment(const NoteAttachment &attachment, const QString &id);
    std::optional<QUrl> resolve(const QString &source, const QString &id) const;
    // The same for one record, as a function that answers nothing once the
    // store is gone.
    std::function<std::optional<QUrl>(const QString &source)> resolver(const QString &id) const;

    // "yyyyMMdd-HHmmss" in the POSIX locale, in local time.
    static QString stamp(const QDateTime &date);
    static NoteMeetingLink link(const CalendarEvent &event);
    // The skeleton of a new record for a meeting.
    static QString templateText(const QString &title, const CalendarEvent &event);

    // Moves the store to another folder, with or without its records. The
    // move is whole or undone; one cut off by a crash is put back (or, when
    // it had completed, switched to) when the next store is built.
    void changeRoot(const QString &target, bool move);

signals:
    void notesChanged();
    void repoChanged();
    void lastErrorChanged();
    // A save of this record failed; it stays unsaved until a save succeeds.
    void saveFailed(const QString &id);
    // A record's failed save succeeded after all.
    void saveFailedChanged(const QString &id);

private:
    struct Fingerprint {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QByteArray hash;
    };
    struct Fingerprints {
        Fingerprint note;
        Fingerprint meta;
    };

    QDateTime now() const;
    // Keeps the folder as the one to start with.
    void rememberRoot(const QString &root);
    // Finishes or puts back a move the last run left; returns what to tell.
    QString recoverMove();
    void makeRepository(const QString &root);
    QStringList reload();
    void report(const QStringList &problems);
    std::optional<MeetingNote> inserted(MeetingNote note);
    bool write(const QString &id);
    void cancelTimer(const QString &id);
    void fail(const QString &message);
    void remember(const QString &id);
    // Keeps any file of the record that changed on disk since the store last
    // read or wrote it; throws FileError when that cannot be done.
    void keepOutsideEdits(const MeetingNote &note, QStringList &kept);
    void loadDuration(const NoteAttachment &attachment, const QString &id);

    Environment m_env;
    std::unique_ptr<TimerSource> m_ownTimers;
    std::unique_ptr<NoteRepository> m_repo;
    QList<MeetingNote> m_notes;
    QString m_lastError;
    QHash<QString, quint64> m_pending; // id -> debounce timer
    QSet<QString> m_dirty;             // ids whose latest change is not on disk
    QSet<QString> m_failed;            // ids whose last save failed
    QHash<QString, Fingerprints> m_onDisk;
};

} // namespace vellora
