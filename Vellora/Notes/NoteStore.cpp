/*
 * Holds the meeting records of one folder in memory and carries changes to them through to disk.
 * An edit enters through update, which replaces the list entry, marks the id unsaved and either
 * writes or starts a timer that will; write first sets aside files that differ from the prints
 * taken by remember, then saves and takes new prints. Construction settles an interrupted move
 * before it picks a folder, and reload then fills the list and resets the state kept per id.
 * Timers, unsaved marks, failed marks and prints are keyed by record id, so code that drops a
 * record must clear them too.
 */
#include "Notes/NoteStore.h"

#include "command/Calendar.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "Writing/AudioPlayer.h"
#include "Platform/CalendarStore.h"
#include "Platform/MediaInfo.h"
#include "Support/Fmt.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Absent and empty both mean the default folder; namedRoot reads the key and rememberRoot writes
// or removes it.
const QString folderKey = u"notesFolder"_s;

// Used for comparing folders: "/a/b/../c/" and "/a/c" come out equal. It works on the text alone,
// so a path through a symbolic link still differs from its target.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

NoteStore::NoteStore(std::optional<QString> root, QObject *parent) : NoteStore(std::move(root), Environment{}, parent)
{
}

// The gaps in the environment are filled first, because the recovery, the repository and reload
// below all draw on it.
NoteStore::NoteStore(std::optional<QString> root, Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    // A supplied timer source is not owned and has to outlive the store, whose destructor still
    // cancels timers on it.
    if (!m_env.timers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
        m_env.timers = m_ownTimers.get();
    }
    if (!m_env.clock)
        m_env.clock = [] { return QDateTime::currentDateTime(); };
    if (!m_env.stopPlayback)
        m_env.stopPlayback = [] { AudioPlayer::shared().stop(); };
    if (!m_env.durations)
        m_env.durations = [](const QString &path, QObject *context, std::function<void(std::optional<double>)> done) {
            MediaInfo::loadDuration(path, context, std::move(done));
        };

    // A store built on a given root keeps an empty journal path unless the environment names one,
    // so recoverMove returns before it looks at the preferences.
    if (m_env.moveJournal.isEmpty() && !root)
        m_env.moveJournal = defaultMoveJournal();
    // Has to come before configuredRoot: a move found complete changes the folder preference, and
    // reading it earlier would open the folder the records have left.
    const QString recovered = recoverMove();
    const QString folder = root ? *root : configuredRoot(preferences(), m_env.moveJournal);
    makeRepository(folder);
    try {
        halvero::FileOps::makeFolder(m_repo->root());
    } catch (const std::exception &) {
        // A folder that cannot be made shows as an empty list; the first
        // save then reports why.
    }
    report(reload());
    // fail replaces the current message, so what reload has just reported is joined to the
    // recovery text instead of being lost.
    if (!recovered.isEmpty())
        fail(m_lastError.isEmpty() ? recovered : recovered + u'\n' + m_lastError);
}

QString NoteStore::defaultMoveJournal()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + u"/Vellora/notes-move.json"_s);
}

QString NoteStore::recoverMove()
{
    if (m_env.moveJournal.isEmpty())
        return {};
    const NoteRepository::MoveRecovery recovery = NoteRepository::recoverMove(m_env.moveJournal,
                                                                              namedRoot(preferences()));
    // Only a finished move changes the preference. It is stored before the journal is closed, so a
    // run cut off between the two still finds the journal and repeats this step.
    if (recovery.outcome == NoteRepository::MoveRecovery::Outcome::finished) {
        rememberRoot(recovery.to);
        try {
            NoteRepository::finishMove(m_env.moveJournal);
        } catch (const std::exception &error) {
            return recovery.message + u'\n' + halvero::messageOf(error);
        }
    }
    return recovery.message;
}

void NoteStore::rememberRoot(const QString &root)
{
    // The default folder is stored as no key at all, so namedRoot works it out afresh from the
    // home folder at each start.
    if (standardized(root) == standardized(defaultRoot()))
        preferences().remove(folderKey);
    else
        preferences().setValue(folderKey, root);
    // Pushes the setting to permanent storage now, since recoverMove and changeRoot close the move
    // journal straight after this returns.
    preferences().sync();
}

NoteStore::~NoteStore()
{
    // Cancels without saving: changes still inside the delay reach the disk only if flush was
    // called beforehand.
    for (const quint64 timer : std::as_const(m_pending))
        m_env.timers->cancel(timer);
}

QDateTime NoteStore::now() const
{
    return m_env.clock();
}

// Looked up only when needed, so a store on a folder of its own (demo data,
// previews) never touches the user's preferences.
QSettings &NoteStore::preferences()
{
    return m_env.preferences ? *m_env.preferences : SettingsStore::shared().preferences();
}

void NoteStore::makeRepository(const QString &root)
{
    // Destroys the previous repository, so a reference obtained from repo() must be fetched again.
    // The list still shows the old folder until reload runs.
    m_repo = std::make_unique<NoteRepository>(root, m_env.clock, m_env.suffix);
}

void NoteStore::setLastError(const QString &message)
{
    // Stays silent when the text is the same, unlike fail, which signals repeats as well.
    if (m_lastError == message)
        return;
    m_lastError = message;
    emit lastErrorChanged();
}

void NoteStore::fail(const QString &message)
{
    // Published even when the text repeats, so a second identical failure is
    // seen as one.
    m_lastError = message;
    emit lastErrorChanged();
}

// ---- Folders

QString NoteStore::defaultRoot()
{
    return QDir::cleanPath(QDir::homePath() + u"/Vellora/会议纪要"_s);
}

QString NoteStore::legacyRoot()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + u"/Vellora/Notes"_s);
}

QString NoteStore::namedRoot(QSettings &preferences)
{
    const QString configured = preferences.value(folderKey).toString();
    return configured.isEmpty() ? defaultRoot() : configured;
}

QString NoteStore::configuredRoot(QSettings &preferences, const QString &moveJournal)
{
    // A folder named in the preferences wins outright, and the older folder is then left alone.
    if (!preferences.value(folderKey).toString().isEmpty())
        return namedRoot(preferences);
    const NoteRepository legacy(legacyRoot());
    // Not a plain getter: with no folder named and records in the older one, this moves them to
    // the default folder. The preference needs no update, because an absent key already means that
    // folder.
    if (!legacy.noteIDs().isEmpty()) {
        try {
            legacy.moveAll(defaultRoot(), moveJournal);
            if (!moveJournal.isEmpty())
                NoteRepository::finishMove(moveJournal);
        } catch (const std::exception &) {
            // Nothing moved; it is tried again at the next start.
        }
    }
    return defaultRoot();
}

bool NoteStore::isDefaultRoot() const
{
    return standardized(m_repo->root()) == standardized(defaultRoot());
}

// ---- Look-up

std::optional<MeetingNote> NoteStore::note(const QString &id) const
{
    // Hands out a copy, so changing the result does not touch the list; changes go through update.
    for (const MeetingNote &note : m_notes)
        if (note.id == id)
            return note;
    return std::nullopt;
}

QList<MeetingNote> NoteStore::notes(const CalendarEvent &event) const
{
    const QString identifier = event.eventIdentifier();
    const QString external = event.calendarItemExternalIdentifier();
    // Empty identifiers become nullopt, so that matches is told an identifier is absent rather
    // than given an empty string to compare.
    const std::optional<QString> eventID = identifier.isEmpty() ? std::nullopt : std::optional(identifier);
    const std::optional<QString> externalID = external.isEmpty() ? std::nullopt : std::optional(external);
    QList<MeetingNote> found;
    for (const MeetingNote &note : m_notes)
        if (note.meta.meeting && note.meta.meeting->matches(eventID, externalID, event.startDate(), Fmt::cal()))
            found.append(note);
    return found;
}

// ---- Creation

namespace {

void sortByDate(QList<MeetingNote> &notes)
{
    // Being stable, the sort leaves records of equal date in their present order. With A at 10:00
    // and B at 9:00 listed, a new C at 10:00 that was put in front stays first: C, A, B.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const MeetingNote &a, const MeetingNote &b) { return a.meta.date > b.meta.date; });
}

} // namespace

std::optional<MeetingNote> NoteStore::inserted(MeetingNote note)
{
    // The repository has already written the record. Taking its prints here keeps the first save
    // from treating the store's own files as somebody else's edit.
    remember(note.id);
    m_notes.prepend(note);
    sortByDate(m_notes);
    emit notesChanged();
    return note;
}

void NoteStore::pickUpNewRecords()
{
    // Only adds: a listed record whose folder has since disappeared is not dropped here.
    QSet<QString> listed;
    for (const MeetingNote &record : std::as_const(m_notes))
        listed.insert(record.id);
    bool added = false;
    for (const QString &id : m_repo->noteIDs()) {
        if (listed.contains(id))
            continue;
        // An unreadable one is left to the next start, which says why.
        std::optional<MeetingNote> record = m_repo->load(id);
        if (!record)
            continue;
        remember(id);
        m_notes.append(std::move(*record));
        added = true;
    }
    if (!added)
        return;
    // New finds were appended, so one that shares its date with a listed record lands below it,
    // while inserted places a new record above.
    sortByDate(m_notes);
    emit notesChanged();
}

std::optional<MeetingNote> NoteStore::create(const QString &title, const QDateTime &date)
{
    try {
        return inserted(m_repo->create(title, date));
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
}

std::optional<MeetingNote> NoteStore::create(const CalendarEvent &event)
{
    const NoteMeetingLink meeting = link(event);
    // An event titled "周会" gives "周会纪要"; one without a title gets "会议" from link and so becomes
    // "会议纪要".
    const QString title = meeting.title + u"纪要"_s;
    try {
        return inserted(m_repo->create(title, event.startDate(), meeting, templateText(title, event)));
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
}

std::optional<MeetingNote> NoteStore::importMarkdown(const QString &path)
{
    try {
        return inserted(m_repo->importMarkdown(path, now()));
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
}

std::optional<MeetingNote> NoteStore::importAudio(const QString &path)
{
    // The record is created first because an attachment needs a record to belong to. For "a.b.m4a"
    // the title is "a.b", as only the last suffix is cut off.
    const auto created = create(QFileInfo(path).completeBaseName(), now());
    if (!created)
        return std::nullopt;
    MeetingNote record = *created;
    addFile(path, record);
    // Read again from the list, since the value in created predates the attachment. If attaching
    // failed, the new record is still returned, without the recording, and lastError holds the
    // reason.
    return note(created->id);
}

// ---- Changes and saving

bool NoteStore::update(const QString &id, bool debounce, const std::function<void(MeetingNote &)> &mutation)
{
    const auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const MeetingNote &n) { return n.id == id; });
    if (it == m_notes.end())
        return false;
    // The mutation works on a copy so that the result can be compared with the original. When
    // nothing differs there is no new time stamp, no signal and no save, and a save already
    // waiting keeps its timer.
    MeetingNote changed = *it;
    mutation(changed);
    if (changed.id == it->id && changed.meta == it->meta && changed.markdown == it->markdown)
        return true;
    // Set after the comparison; set before it, every call would look like a change.
    changed.meta.updated = now();
    *it = std::move(changed);
    // The iterator must not be used beyond this signal, because a slot may change the list and
    // invalidate it.
    emit notesChanged();

    // Dropping the earlier timer is what makes a run of edits save once: changes at 0, 0.3 and 0.5
    // s lead to a single write at 1.1 s.
    cancelTimer(id);
    m_dirty.insert(id);
    if (!debounce)
        return write(id);
    QPointer<NoteStore> self(this);
    m_pending.insert(id, m_env.timers->schedule(saveDelay, [self, id] {
        if (self) {
            // The timer has already fired, so its entry goes first; otherwise write would try to
            // cancel it.
            self->m_pending.remove(id);
            self->write(id);
        }
    }));
    return true;
}

void NoteStore::cancelTimer(const QString &id)
{
    if (const auto it = m_pending.find(id); it != m_pending.end()) {
        m_env.timers->cancel(*it);
        m_pending.erase(it);
    }
}

bool NoteStore::isUnsaved(const QString &id) const
{
    return m_dirty.contains(id);
}

bool NoteStore::hasFailedSave(const QString &id) const
{
    return m_failed.contains(id);
}

// Saves the record now. A record whose save fails stays marked, so that the
// next flush tries again rather than leaving the disk behind for good.
bool NoteStore::write(const QString &id)
{
    // This save carries the newest state from the list, so a waiting one has nothing left to do.
    cancelTimer(id);
    const auto record = note(id);
    // A record no longer listed has nothing to save, which counts as success; its marks are
    // cleared so that flush does not come back to it.
    if (!record) {
        m_dirty.remove(id);
        m_failed.remove(id);
        return true;
    }
    try {
        QStringList kept;
        // Must precede save. It throws when an outside version can be neither read nor copied, and
        // the save is then skipped, leaving that file in place.
        keepOutsideEdits(*record, kept);
        m_repo->save(*record);
        m_dirty.remove(id);
        // remove answers true only if the id was marked, so the signal goes out for a recovery and
        // not for every ordinary save.
        if (m_failed.remove(id))
            emit saveFailedChanged(id);
        // The prints must follow the store's own write, or the next save would take that write for
        // an outside edit and keep a needless copy.
        remember(id);
        // The save succeeded; fail is used here only to tell the user the names of the copies, and
        // the result stays true.
        if (!kept.isEmpty())
            fail(u"“"_s + record->meta.title + u"”在别处被改过，那一版已另存为“"_s + kept.join(u"”“"_s)
                 + u"”"_s);
        return true;
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        // The id is still in m_dirty, as it is removed only after a good save. No timer is
        // started, so the next try comes with a further change or a flush.
        m_failed.insert(id);
        emit saveFailed(id);
        return false;
    }
}

void NoteStore::flush()
{
    // Iterates over a copy, because write removes ids from m_dirty as it goes. Records still
    // waiting on a timer are in the set too.
    const QSet<QString> ids = m_dirty;
    for (const QString &id : ids)
        write(id);
}

void NoteStore::deleteNote(const QString &id)
{
    // The change stays marked: a flush writes it if the deletion fails.
    cancelTimer(id);
    try {
        m_repo->deleteNote(id);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return;
    }
    // Cleared only once the folder is gone; left behind, the marks would keep isUnsaved and
    // hasFailedSave answering true for a record that no longer exists.
    m_dirty.remove(id);
    m_failed.remove(id);
    m_onDisk.remove(id);
    const qsizetype before = m_notes.size();
    m_notes.removeIf([&](const MeetingNote &n) { return n.id == id; });
    if (m_notes.size() != before)
        emit notesChanged();
}

// ---- Meeting link

void NoteStore::link(const QString &id, const std::shared_ptr<CalendarEvent> &event)
{
    if (!event) {
        update(id, false, [](MeetingNote &n) { n.meta.meeting.reset(); });
        return;
    }
    const NoteMeetingLink meeting = link(*event);
    update(id, false, [&](MeetingNote &n) {
        n.meta.meeting = meeting;
        n.meta.date = meeting.start;
    });
}

void NoteStore::refreshLink(const QString &id, const CalendarEvent &event)
{
    const NoteMeetingLink fresh = link(event);
    const auto record = note(id);
    // Only a record that already has a link is refreshed, and an equal link causes no write.
    // Unlike link, this leaves the record's own date as it is.
    if (!record || !record->meta.meeting || *record->meta.meeting == fresh)
        return;
    update(id, false, [&](MeetingNote &n) { n.meta.meeting = fresh; });
}

NoteMeetingLink NoteStore::link(const CalendarEvent &event)
{
    // refreshLink compares this result with the stored link, so an unchanged event has to produce
    // equal fields each time. Optional details the event lacks stay unset rather than becoming
    // empty strings.
    NoteMeetingLink meeting;
    meeting.eventID = event.eventIdentifier();
    if (!event.calendarItemExternalIdentifier().isEmpty())
        meeting.externalID = event.calendarItemExternalIdentifier();
    meeting.start = event.startDate();
    if (event.endDate().isValid())
        meeting.end = event.endDate();
    meeting.title = event.title().value_or(u"会议"_s);
    if (event.calendar())
        meeting.calendarTitle = event.calendar()->title;
    if (event.location() && !event.location()->isEmpty())
        meeting.location = event.location();
    meeting.recurring = event.hasRecurrenceRules();
    return meeting;
}

QString NoteStore::templateText(const QString &title, const CalendarEvent &event)
{
    QStringList lines{u"# "_s + title, QString()};
    // An all-day event has no meaningful hours, so only the day is shown.
    const QString time = event.isAllDay()
        ? Fmt::dayFull(event.startDate())
        : Fmt::dayFull(event.startDate()) + u"  "_s + Fmt::range(event.startDate(), event.endDate());
    lines << u"> 时间："_s + time;
    if (event.location() && !event.location()->isEmpty())
        lines << u"> 地点："_s + *event.location();
    // Attendees without a name are skipped, and if none has one the whole line is left out.
    QStringList names;
    for (const auto &attendee : event.attendees())
        if (attendee.name && !attendee.name->isEmpty())
            names << *attendee.name;
    if (!names.isEmpty())
        lines << u"> 参会："_s + names.join(u"、"_s);
    // The empty strings become blank lines between the Markdown blocks, and the last one makes the
    // joined text end in a newline.
    lines << QString() << u"## 议题"_s << QString() << u"- "_s << QString() << u"## 结论"_s << QString() << u"- "_s
          << QString() << u"## 待办"_s << QString() << u"- [ ] "_s << QString();
    return lines.join(u'\n');
}

// ---- Change of folder

void NoteStore::changeRoot(const QString &target, bool move)
{
    const QString to = standardized(target);
    if (to == standardized(m_repo->root()))
        return;
    // Puts waiting changes into the files before these are moved or left behind. One that fails to
    // save stays marked, and reload carries it over if the new folder holds that record.
    flush();
    // A recording of the current folder may be playing.
    m_env.stopPlayback();
    try {
        // A failure here returns with the repository, list and preference still on the old folder.
        NoteRepository::prepare(to);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return;
    }
    if (move) {
        try {
            m_repo->moveAll(to, m_env.moveJournal);
        } catch (const std::exception &error) {
            // Records that could not be put back must leave the list, or
            // their next save would make them again in the old folder.
            const QStringList problems = reload();
            fail((QStringList{halvero::messageOf(error)} + problems).join(u'\n'));
            return;
        }
    }
    // Reached only when the records have moved or no move was asked for. Listeners to repoChanged
    // and onRootChange run while the list is still the old one; the new list is announced by
    // notesChanged from reload.
    makeRepository(to);
    emit repoChanged();
    if (onRootChange)
        onRootChange(to);
    // Stored before the journal is closed, in the same order as in recoverMove, so a crash in
    // between leaves the next start able to complete the switch.
    rememberRoot(to);
    QString finishing;
    if (move && !m_env.moveJournal.isEmpty()) {
        // The switch has already happened, so a failure here is only reported and nothing is
        // rolled back.
        try {
            NoteRepository::finishMove(m_env.moveJournal);
        } catch (const std::exception &error) {
            finishing = halvero::messageOf(error);
        }
    }
    report(reload());
    if (!finishing.isEmpty())
        fail(finishing);
}

// Reads the list afresh. A record whose latest change never reached the disk
// keeps that change while the folder still holds it. Returns the messages of
// the record folders that had to be left out.
QStringList NoteStore::reload()
{
    // Copied out first, because the marks are cleared and the list replaced further down.
    QHash<QString, MeetingNote> unsaved;
    for (const QString &id : std::as_const(m_dirty))
        if (auto record = note(id))
            unsaved.insert(id, std::move(*record));
    // Cancelled so that no timer fires against the new list; carried-over changes are marked again
    // below.
    for (const quint64 timer : std::as_const(m_pending))
        m_env.timers->cancel(timer);
    m_pending.clear();
    m_dirty.clear();
    m_failed.clear();
    m_onDisk.clear();

    NoteRepository::Listing listing = m_repo->loadAllReporting();
    m_notes = std::move(listing.notes);
    for (MeetingNote &record : m_notes) {
        // Prints describe the files, not the memory copy. This and the check for an empty body
        // must look at the record as loaded, before an unsaved version takes its place.
        remember(record.id);
        // A body that could not be read shows as empty; it is not ours to
        // write over, so the first save keeps it beside the record.
        if (record.markdown.isEmpty() && m_onDisk[record.id].note.size > 0)
            m_onDisk[record.id].note = {};
        if (const auto it = unsaved.constFind(record.id); it != unsaved.cend()) {
            record = *it;
            // Marked but given no timer: the next change or flush writes it.
            m_dirty.insert(record.id);
        }
    }
    emit notesChanged();
    QStringList problems;
    for (const NoteRepository::UnreadableNote &unreadable : std::as_const(listing.unreadable))
        problems << unreadable.message;
    return problems;
}

// A record the list leaves out must not vanish without a word.
void NoteStore::report(const QStringList &problems)
{
    if (!problems.isEmpty())
        fail(problems.join(u'\n'));
}

// ---- What is on disk

namespace {

// The record files the store compares, read the way the repository reads
// them: a pipe is never opened and a link out of the folder never followed.
struct RecordFile {
    QString name;
    // Joined with a time stamp and the extension to name the kept copy, such as "note.outside-",
    // the stamp and ".md".
    QString outsideBase;
    QString extension;
    qint64 cap;
};

const RecordFile noteFile{u"note.md"_s, u"note.outside-"_s, u".md"_s, halvero::FileOps::markdownCap};
const RecordFile metaFile{u"meta.json"_s, u"meta.outside-"_s, u".json"_s, halvero::FileOps::metadataCap};

QByteArray hashOf(const QByteArray &bytes)
{
    // Serves only to tell whether two readings hold the same bytes; the digests stay in memory
    // with the prints.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

} // namespace

void NoteStore::remember(const QString &id)
{
    // Without a folder there is nothing to read, and an earlier entry for the id is left
    // untouched.
    const auto folder = m_repo->folder(id);
    if (!folder)
        return;
    const QString root = m_repo->root();
    // A file that cannot be read as a record counts as unknown, so a later
    // save looks at it again rather than trusting a stale print.
    const auto print = [&](const RecordFile &file) {
        Fingerprint f;
        const QString path = *folder + u'/' + file.name;
        try {
            const QByteArray bytes = halvero::FileOps::readRecord(path, root, file.cap);
            // Set only after the read has succeeded, so a failed read leaves the default print,
            // which matches no file.
            f.exists = true;
            f.size = bytes.size();
            f.modified = QFileInfo(path).lastModified();
            f.hash = hashOf(bytes);
        } catch (const halvero::FileError &) {
        }
        return f;
    };
    m_onDisk.insert(id, {print(noteFile), print(metaFile)});
}

void NoteStore::keepOutsideEdits(const MeetingNote &record, QStringList &kept)
{
    const auto folder = m_repo->folder(record.id);
    if (!folder)
        return;
    const QString root = m_repo->root();
    // An id without an entry yields default prints, so whatever files it has are treated as
    // changed and copied. The array below refers into this local, which must live as long as the
    // loop.
    const Fingerprints known = m_onDisk.value(record.id);
    const std::pair<const RecordFile &, const Fingerprint &> files[] = {{noteFile, known.note},
                                                                         {metaFile, known.meta}};
    for (const auto &[file, print] : files) {
        const QString path = *folder + u'/' + file.name;
        if (!halvero::FileOps::exists(path))
            continue;
        const QFileInfo info(path);
        // The cheap test: equal size and time spare reading the file. A print with exists unset
        // never passes, which forces the full look.
        if (print.exists && info.isFile() && info.size() == print.size && info.lastModified() == print.modified)
            continue;
        // What cannot be read as a record cannot be kept either, so the save
        // stops here rather than replace it unseen. A dangling link holds
        // nothing to keep.
        QByteArray bytes;
        try {
            bytes = halvero::FileOps::readRecord(path, root, file.cap);
        } catch (const halvero::FileError &error) {
            if (error.kind() == halvero::FileError::Kind::notFound)
                continue;
            throw;
        }
        // A file that was only touched or rewritten with the same bytes has a new time but an
        // equal hash, and needs no copy.
        if (print.exists && hashOf(bytes) == print.hash)
            continue;
        // Stamps resolve to one second, so two copies made within the same second would collide
        // without uniqueName.
        const QString name = NoteRepository::uniqueName(file.outsideBase + stamp(now()) + file.extension, *folder);
        // If this throws, write gives up before saving and the outside version stays where it is.
        halvero::FileOps::writeRecord(*folder + u'/' + name, bytes, root);
        kept << name;
    }
}

QString NoteStore::stamp(const QDateTime &date)
{
    // Fixed-width fields make names sort by time: 9:05:07 in the morning ends in "090507".
    return halvero::Calendar::chinaWeek().format(u"yyyyMMdd-HHmmss"_s, date);
}

} // namespace vellora
