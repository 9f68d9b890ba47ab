/*
 * Checks a NoteStore from outside by comparing what it holds in memory with what lies in its
 * folder on disk. A Rig gives a test a temporary root, a clock and timers that move only when the
 * test moves them, and counters for the store's callbacks. Tests change records through the store,
 * step the timers or flush, then read the files back. Later tests destroy the store and open
 * another on the same folder, or change its root, to see what survives outside edits, failed
 * saves, half-finished moves and leftover journals.
 */
#include "Notes/NoteStore.h"

#include "../../Halvero/support/TrashSandbox.h"
#include "records/FileOps.h"
#include "Platform/FakeCalendarStore.h"
#include "Support/Fmt.h"
#include "Support/TimerSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// whether a path exists ask QFileInfo or QFile as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so a test can plant a file in a record folder that does not
// exist yet. QVERIFY returns only from this helper: a failed open is recorded as a failure, but
// the calling test runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Without a pattern the name filter stays empty, which QDir takes as no filter. Hidden entries are
// left out and the result is sorted by name, so whole lists can be compared.
QStringList entries(const QString &folder, const QString &pattern = {})
{
    return QDir(folder).entryList(pattern.isEmpty() ? QStringList() : QStringList{pattern},
                                  QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList titles(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const MeetingNote &n : notes)
        out << n.meta.title;
    return out;
}

// One store on a temporary minutes folder, with hand-stepped timers, a fixed
// clock, private preferences and a recorded duration loader.
struct Rig {
    // Members are destroyed in reverse order, so the sandbox goes last, after the store and the
    // preferences that have files in it.
    TrashSandbox sandbox;
    QString root = sandbox.folder(u"minutes"_s);
    // Time for debounced saves passes only through advance(), so no test waits for real seconds.
    // This is separate from clock below: stepping the timers does not change the date a record is
    // stamped with.
    ManualTimerSource timers;
    const QDateTime base = QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone("Asia/Shanghai"));
    QDateTime clock = base;
    std::unique_ptr<QSettings> preferences{
        new QSettings(sandbox.folder(u"prefs"_s) + u"/prefs.ini"_s, QSettings::IniFormat)};
    int stops = 0;
    // Requests for a duration are only collected here. Nothing answers until a test calls the
    // stored function, which lets a test answer late, or again after the record has been deleted.
    QList<std::pair<QString, std::function<void(std::optional<double>)>>> durationCalls;
    // Declared last so that it is destroyed first, while the timers, clock, preferences and
    // counters its environment points to still exist.
    std::unique_ptr<NoteStore> store;

    // Pass false to fill the folder, the preferences or a journal before any store reads them; the
    // test then opens the store itself.
    explicit Rig(bool open = true)
    {
        if (open)
            reopen(root);
    }
    // The functions capture this and the pointers refer to members, so a Rig must stay where it
    // was built for as long as its store lives. The clock is read at each call, so assigning to
    // clock takes effect at once.
    NoteStore::Environment environment()
    {
        NoteStore::Environment env;
        env.timers = &timers;
        env.clock = [this] { return clock; };
        env.preferences = preferences.get();
        env.durations = [this](const QString &path, QObject *, std::function<void(std::optional<double>)> done) {
            durationCalls.append({path, std::move(done)});
        };
        env.stopPlayback = [this] { ++stops; };
        return env;
    }
    // The old store is destroyed before the new one is built. Assignment alone would construct the
    // new store first, and two stores would be open on one folder for a moment. Passing nullopt
    // leaves the choice of folder to the preferences and the default.
    void reopen(std::optional<QString> at)
    {
        store.reset();
        store = std::make_unique<NoteStore>(at, environment());
    }
    // Asks the store for its present root, so after a root change the same id leads to the new
    // folder.
    QString folder(const QString &id) const { return store->repo().root() + u'/' + id; }
    QString diskMarkdown(const QString &id) const { return QString::fromUtf8(readAll(folder(id) + u"/note.md"_s)); }
    // Counts from the fixed base of 10 March 2026, 09:00: at(0, 14) adds five hours and gives
    // 14:00 that day, and at(-2, 10) gives 8 March, 10:00.
    QDateTime at(int day, int hour) const { return base.addDays(day).addSecs((hour - 9) * 3600); }
};

EventFields eventFields(std::optional<QString> title, QDateTime start, int minutes)
{
    EventFields f;
    f.title = std::move(title);
    f.start = start;
    f.end = start.addSecs(minutes * 60);
    return f;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. The tests build a Rig of their own, so they share no store.
class NoteStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
    }
    // Runs after every test and data row. createForEventTitlesAndTemplate gives Fmt a clock that
    // refers to its local Rig, so that clock must be dropped before another test formats a date.
    void cleanup() { Fmt::setClock({}); }

    void debouncedEditsWriteOncePerPause();
    void unchangedMutationTouchesNothing();
    void flushAndDeleteEndWaitingSaves();
    void failedDeletionKeepsTheRecord();
    void creationsSortButUpdatesStayInPlace();
    void createForEventTitlesAndTemplate_data();
    void createForEventTitlesAndTemplate();
    void importAudioAttachesAndLoadsDuration();
    void meetingLinks();
    void attachments();

    void outsideEditsAreKeptBeforeSaving_data();
    void outsideEditsAreKeptBeforeSaving();
    void unreadableBodyIsKeptOnFirstSave();
    void failedSaveStaysUnsavedUntilFlushSucceeds();
    void unreadableRecordsAreReported();
    void bodyNoRecordFileStopsTheSave_data();
    void bodyNoRecordFileStopsTheSave();

    void configuredRootAndMigration();
    void isDefaultRootToleratesSpelling_data();
    void isDefaultRootToleratesSpelling();
    void changeRootToSameFolderDoesNothing_data();
    void changeRootToSameFolderDoesNothing();
    void changeRootStoresOrRemovesPreference();
    void changeRootIntoSubfolder();
    void changeRootFailingKeepsEverything();
    void moveFailingPartWayPutsEverythingBack();
    void moveCompletedBeforeACrashIsSwitchedToAtStart();
    void journalOfOtherFoldersIsSetAside();
};

// The second edit restarts the wait. At 0.8 s from the first edit and 0.5 s from the second
// nothing is written yet; 0.1 s later one write brings both characters to disk. The wait therefore
// lies above 0.5 s and at most 0.6 s after the latest edit.
void NoteStoreTest::debouncedEditsWriteOncePerPause()
{
    Rig rig;
    const auto note = rig.store->create(u"周会"_s, rig.clock);
    QVERIFY(note);
    const QString id = note->id;
    const QString before = rig.diskMarkdown(id);

    QVERIFY(rig.store->update(id, true, [](MeetingNote &n) { n.markdown += u"一"_s; }));
    rig.timers.advance(0.3);
    rig.clock = rig.clock.addSecs(1);
    QVERIFY(rig.store->update(id, true, [](MeetingNote &n) { n.markdown += u"二"_s; }));
    QCOMPARE(rig.store->note(id)->meta.updated, rig.clock); // memory changes at once
    rig.timers.advance(0.5);
    QCOMPARE(rig.diskMarkdown(id), before); // 0.5 s after the second edit: not yet
    QVERIFY(rig.store->isUnsaved(id));
    rig.timers.advance(0.1);
    QCOMPARE(rig.diskMarkdown(id), before + u"一二"_s);
    QVERIFY(!rig.store->isUnsaved(id));

    // A change without debounce inside the wait writes everything at once and
    // leaves no timer behind.
    rig.store->update(id, true, [](MeetingNote &n) { n.markdown += u"三"_s; });
    // The earlier debounced edit must reach the disk with this one: the body gains its third
    // character although this mutation touches only the title.
    QVERIFY(rig.store->update(id, false, [](MeetingNote &n) { n.meta.title = u"周会纪要"_s; }));
    QCOMPARE(rig.diskMarkdown(id), before + u"一二三"_s);
    QVERIFY(readAll(rig.folder(id) + u"/meta.json"_s).contains("周会纪要"));
    QCOMPARE(rig.timers.pendingCount(), 0);
}

// A mutation that leaves the record equal still returns true, but it must not stamp, signal or
// write. It also leaves an earlier debounced save waiting, neither forced nor cancelled.
void NoteStoreTest::unchangedMutationTouchesNothing()
{
    Rig rig;
    const QString id = rig.store->create(u"周会"_s, rig.clock)->id;
    rig.store->update(id, true, [](MeetingNote &n) { n.markdown += u"x"_s; });
    const QDateTime stamped = rig.store->note(id)->meta.updated;
    const QByteArray disk = readAll(rig.folder(id) + u"/note.md"_s);
    // Attached after the first edit, so the count covers only the empty mutation.
    QSignalSpy changed(rig.store.get(), &NoteStore::notesChanged);

    // Moves the clock so that a new stamp would differ from the old one; with the clock standing
    // still the comparison of updated could not fail.
    rig.clock = rig.clock.addSecs(60);
    QVERIFY(rig.store->update(id, false, [](MeetingNote &) {}));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rig.store->note(id)->meta.updated, stamped);
    QCOMPARE(readAll(rig.folder(id) + u"/note.md"_s), disk); // the waiting save was not forced
    QCOMPARE(rig.timers.pendingCount(), 1);
    // An unknown id makes update return false, which sets it apart from the empty mutation above.
    QVERIFY(!rig.store->update(u"nope"_s, false, [](MeetingNote &n) { n.markdown = u"x"_s; }));
}

// Both records have a save waiting. Deleting one must drop its save, since a late write would
// bring the folder back after it went to the Trash; flushing must write the other and leave no
// timer.
void NoteStoreTest::flushAndDeleteEndWaitingSaves()
{
    Rig rig;
    const QString a = rig.store->create(u"甲"_s, rig.clock)->id;
    const QString b = rig.store->create(u"乙"_s, rig.clock)->id;
    rig.store->update(a, true, [](MeetingNote &n) { n.markdown = u"甲的新内容"_s; });
    rig.store->update(b, true, [](MeetingNote &n) { n.markdown = u"乙的新内容"_s; });

    rig.store->deleteNote(b);
    rig.store->flush();
    QCOMPARE(rig.diskMarkdown(a), u"甲的新内容"_s);
    QCOMPARE(rig.timers.pendingCount(), 0);
    // Steps far beyond the debounce wait, so a save left over for the deleted record would fire
    // here.
    rig.timers.advance(5);
    QVERIFY(!QFileInfo::exists(rig.folder(b))); // never made again
    QCOMPARE(rig.sandbox.trashed(), QStringList{b});
    QCOMPARE(titles(rig.store->notes()), QStringList{u"甲"_s});
}

void NoteStoreTest::failedDeletionKeepsTheRecord()
{
    Rig rig;
    const QString id = rig.store->create(u"甲"_s, rig.clock)->id;
    rig.store->update(id, true, [](MeetingNote &n) { n.markdown = u"改过"_s; });
    // A Trash that is a plain file cannot take anything.
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    writeAll(data + u"/Trash"_s, "not a folder");

    // The deletion is tried while a save is waiting. If it fails, the record must stay in the list
    // together with its unsaved change, or the edit would be lost without the record being gone.
    rig.store->deleteNote(id);
    QVERIFY(!rig.store->lastError().isEmpty());
    QVERIFY(rig.store->note(id));
    rig.store->flush(); // the change that waited is still written
    QCOMPARE(rig.diskMarkdown(id), u"改过"_s);
}

// The list runs from newest to oldest date, and of two records with the same date the later
// created one comes first. An update does not sort again, so a record being edited does not jump;
// the next creation sorts the whole list.
void NoteStoreTest::creationsSortButUpdatesStayInPlace()
{
    Rig rig;
    rig.store->create(u"旧"_s, rig.at(-2, 10));
    rig.store->create(u"今天一"_s, rig.at(0, 10));
    rig.store->create(u"今天二"_s, rig.at(0, 10));
    QCOMPARE(titles(rig.store->notes()), (QStringList{u"今天二"_s, u"今天一"_s, u"旧"_s}));

    const QString old = rig.store->notes().last().id;
    // Moves the oldest record to 15 March, which makes it the newest. It stays last until the
    // creation below, dated 11 March, sorts the list and puts it first.
    rig.store->update(old, false, [&](MeetingNote &n) { n.meta.date = rig.at(5, 10); });
    QCOMPARE(titles(rig.store->notes()).last(), u"旧"_s);
    rig.store->create(u"新"_s, rig.at(1, 10));
    QCOMPARE(titles(rig.store->notes()), (QStringList{u"旧"_s, u"新"_s, u"今天二"_s, u"今天一"_s}));
}

void NoteStoreTest::createForEventTitlesAndTemplate_data()
{
    // The title is an optional so that a row can tell an event without a title from one whose
    // title is an empty string.
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("attendees");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("header");

    QTest::newRow("untitled, bare") << std::optional<QString>() << QString() << QStringList() << false
                                    << u"会议纪要"_s << u"# 会议纪要\n\n> 时间：3月10日 周二 · 今天  14:00 – 15:00"_s;
    // The attendee without a name is left out of the participants line, so three attendees give
    // two names and no empty place between the separators.
    QTest::newRow("full") << std::optional<QString>(u"周会"_s) << u"3 号会议室"_s
                          << QStringList{u"张三"_s, QString(), u"李四"_s} << false << u"周会纪要"_s
                          << u"# 周会纪要\n\n> 时间：3月10日 周二 · 今天  14:00 – 15:00\n> 地点：3 号会议室\n"
                             u"> 参会：张三、李四"_s;
    // For an all-day event the time line stops after the date, though the test still gives the
    // event a start and an end.
    QTest::newRow("all day") << std::optional<QString>(u"团建"_s) << QString() << QStringList() << true
                             << u"团建纪要"_s << u"# 团建纪要\n\n> 时间：3月10日 周二 · 今天"_s;
}

void NoteStoreTest::createForEventTitlesAndTemplate()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(QString, location);
    QFETCH(QStringList, attendees);
    QFETCH(bool, allDay);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, header);

    Rig rig;
    // The header contains the word for today, so Fmt must take its date from the Rig; with the
    // real clock the expected text would hold on one day only.
    Fmt::setClock([&] { return rig.clock; });
    FakeCalendarStore calendars;
    EventFields fields = eventFields(title, rig.at(0, 14), 60);
    fields.isAllDay = allDay;
    if (!location.isEmpty())
        fields.location = location;
    fields.calendar = calendars.addCalendar({u"work"_s, u"工作"_s, QColor(), true, QString(), {}});
    // An empty name from the data row becomes a missing one, so the row can describe an attendee
    // known only by address.
    for (const QString &name : attendees)
        fields.attendees.append({name.isEmpty() ? std::nullopt : std::optional(name), u"a@b.c"_s});
    const EventRef event = calendars.addEvent(fields);

    const auto note = rig.store->create(*event);
    QVERIFY(note);
    QCOMPARE(note->meta.title, expectedTitle);
    QCOMPARE(note->meta.date, event->startDate());
    QCOMPARE(note->meta.meeting->calendarTitle, std::optional(u"工作"_s));
    const QString skeleton = u"\n\n## 议题\n\n- \n\n## 结论\n\n- \n\n## 待办\n\n- [ ] \n"_s;
    QCOMPARE(note->markdown, header + skeleton);
    // Checks the template's length by itself. The skeleton holds 13 line breaks, so the bare
    // header with 3 lines gives 16 lines and the full header with 5 gives 18, counting the empty
    // one after the last break.
    QCOMPARE(note->markdown.count(u'\n') + 1, header.count(u'\n') + 1 + 13);
    QCOMPARE(rig.diskMarkdown(note->id), note->markdown);
}

// The title and heading come from the file name without its extension, and the date from the
// clock. The duration arrives later through a callback, so the record exists first without it.
void NoteStoreTest::importAudioAttachesAndLoadsDuration()
{
    Rig rig;
    const QString source = rig.sandbox.folder(u"in"_s) + u"/周会录音.m4a"_s;
    writeAll(source, "not really audio");

    const auto note = rig.store->importAudio(source);
    QVERIFY(note);
    QCOMPARE(note->meta.title, u"周会录音"_s);
    QCOMPARE(note->meta.date, rig.clock);
    QCOMPARE(note->markdown, u"# 周会录音\n\n"_s);
    QCOMPARE(note->meta.attachments.size(), 1);
    QCOMPARE(rig.durationCalls.size(), 1);
    // The duration is asked for the copy in the record's assets folder, not for the source file.
    QCOMPARE(rig.durationCalls[0].first, rig.folder(note->id) + u"/assets/周会录音.m4a"_s);

    rig.durationCalls[0].second(12.5);
    QCOMPARE(rig.store->note(note->id)->meta.attachments[0].duration, std::optional(12.5));
    QVERIFY(readAll(rig.folder(note->id) + u"/meta.json"_s).contains("12.5"));
    // No duration, or an answer after the record is gone, changes nothing.
    rig.store->deleteNote(note->id);
    // Calls the same callback again after the deletion. It must find the record gone and do
    // nothing, since a save at this point would make the folder anew.
    rig.durationCalls[0].second(20.0);
    QVERIFY(!QFileInfo::exists(rig.folder(note->id)));
}

// Follows the link between a record and a calendar event: which events find the record, what a
// refresh takes over, and how the record's date behaves when it is linked or unlinked.
void NoteStoreTest::meetingLinks()
{
    Rig rig;
    FakeCalendarStore calendars;
    calendars.status = CalendarStore::AuthorizationStatus::FullAccess;
    const EventRef weekly = calendars.addEvent(eventFields(u"周会"_s, rig.at(0, 10), 30),
                                               {rig.at(0, 10), rig.at(7, 10)});
    const EventRef single = calendars.addEvent(eventFields(u"评审"_s, rig.at(1, 15), 60));

    const auto weeklyNote = rig.store->create(*weekly);
    const auto singleNote = rig.store->create(*single);
    QCOMPARE(rig.store->notes(*weekly).size(), 1);
    // The window from 16 March to 18 March, both at 00:00, holds only the second occurrence, on 17
    // March at 10:00.
    const EventRef nextWeek = calendars.events(rig.at(6, 0), rig.at(8, 0)).value(0);
    QVERIFY(nextWeek);
    QVERIFY(rig.store->notes(*nextWeek).isEmpty()); // another occurrence: not this record
    // An event that does not repeat is still found after its start moves, whereas an occurrence of
    // a repeating one must not be matched to its neighbour's record.
    single->setStartDate(rig.at(3, 15));
    QCOMPARE(rig.store->notes(*single).size(), 1); // moved, still the same meeting

    // refreshLink with the event as linked writes nothing.
    const QDateTime stamped = rig.store->note(weeklyNote->id)->meta.updated;
    // With the clock a minute on, a refresh that stamped the record would show in updated.
    rig.clock = rig.clock.addSecs(60);
    rig.store->refreshLink(weeklyNote->id, *weekly);
    QCOMPARE(rig.store->note(weeklyNote->id)->meta.updated, stamped);
    // ... and with a changed event it follows the event but keeps the date.
    rig.store->refreshLink(singleNote->id, *single);
    QCOMPARE(rig.store->note(singleNote->id)->meta.meeting->start, rig.at(3, 15));
    QCOMPARE(rig.store->note(singleNote->id)->meta.date, rig.at(1, 15));

    // Linking to an event sets the record's date to that event's start, unlike refreshLink, which
    // left it at 11 March. Unlinking removes only the meeting, so the date taken from it stays.
    rig.store->link(singleNote->id, weekly);
    QCOMPARE(rig.store->note(singleNote->id)->meta.date, weekly->startDate());
    rig.store->link(singleNote->id, nullptr);
    QVERIFY(!rig.store->note(singleNote->id)->meta.meeting);
    QCOMPARE(rig.store->note(singleNote->id)->meta.date, weekly->startDate());
    rig.reopen(rig.root);
    QVERIFY(!rig.store->note(singleNote->id)->meta.meeting); // written at once

    // Empty location and no title.
    EventFields bare = eventFields(std::nullopt, rig.at(0, 9), 30);
    bare.location = QString();
    // A missing title becomes the general word for a meeting, and an empty location becomes no
    // location at all.
    const NoteMeetingLink meeting = NoteStore::link(*calendars.addEvent(bare));
    QCOMPARE(meeting.title, u"会议"_s);
    QVERIFY(!meeting.location);
}

// Covers adding, naming, removing and resolving attachments. Image names are built from the clock,
// which stands still here, so the second image collides with the first and gets the suffix 2.
void NoteStoreTest::attachments()
{
    Rig rig;
    const QString id = rig.store->create(u"图"_s, rig.clock)->id;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const auto first = rig.store->addImage(image, id);
    const auto second = rig.store->addImage(image, id);
    QVERIFY(first && second);
    QCOMPARE(first->file, u"图片 20260310-090000.png"_s);
    QCOMPARE(second->file, u"图片 20260310-090000 2.png"_s);
    QVERIFY(!rig.store->addImage(QImage(), id));
    QVERIFY(!rig.store->addImage(image, u"nope"_s));

    const QString source = rig.sandbox.folder(u"in"_s) + u"/表.csv"_s;
    writeAll(source, "a,b");
    // This is a copy taken from the store. addFile updates the store's record and this copy alike,
    // so a caller who goes on editing the copy does not lose the new attachment.
    MeetingNote record = *rig.store->note(id);
    const auto csv = rig.store->addFile(source, record);
    QCOMPARE(record.meta.attachments.size(), 3); // the caller's copy follows
    // Adding the same source again returns the existing attachment, so the count below stays at
    // two images and one table.
    QCOMPARE(rig.store->addFile(source, record)->file, csv->file); // same file again
    QCOMPARE(rig.store->note(id)->meta.attachments.size(), 3);
    QVERIFY(rig.durationCalls.isEmpty());

    rig.store->removeAttachment(*first, id);
    QCOMPARE(rig.store->note(id)->meta.attachments.size(), 2);
    QVERIFY(rig.sandbox.trashed().contains(first->file));

    // A relative path resolves inside the record's folder and a web address passes unchanged,
    // while a data URL gives no result.
    QCOMPARE(rig.store->resolve(u"assets/表.csv"_s, id), QUrl::fromLocalFile(rig.folder(id) + u"/assets/表.csv"_s));
    QCOMPARE(rig.store->resolve(u"https://a.b/c.png"_s, id), QUrl(u"https://a.b/c.png"_s));
    QVERIFY(!rig.store->resolve(u"data:image/png;base64,AA"_s, id));
}

void NoteStoreTest::outsideEditsAreKeptBeforeSaving_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kept");
    // The kept name puts the marker and the clock's time between the base name and the extension,
    // so the copy keeps its file type.
    QTest::newRow("note.md") << u"note.md"_s << u"note.outside-20260310-090000.md"_s;
    QTest::newRow("meta.json") << u"meta.json"_s << u"meta.outside-20260310-090000.json"_s;
}

// Before writing, the store compares the file on disk with the version it knows. If another
// program changed it, that version is first copied beside it under a new name; then the store's
// own text is written and lastError names the copy.
void NoteStoreTest::outsideEditsAreKeptBeforeSaving()
{
    QFETCH(QString, file);
    QFETCH(QString, kept);
    Rig rig(false);
    {
        // The record is written by a separate repository that is gone before the store opens, so
        // the store knows these files from reading them and not from a write of its own.
        NoteRepository repo(rig.root);
        repo.create(u"周会"_s, rig.clock);
    }
    rig.reopen(rig.root);
    const QString id = rig.store->notes().first().id;
    const QString path = rig.folder(id) + u'/' + file;

    // A save of what the store itself last wrote keeps nothing.
    rig.store->update(id, false, [](MeetingNote &n) { n.markdown += u"一"_s; });
    QVERIFY(entries(rig.folder(id), u"*.outside-*"_s).isEmpty());
    QVERIFY(rig.store->lastError().isEmpty());

    // Another program writes the file (same size, so only the contents tell).
    QByteArray outside = readAll(path);
    // Swaps a single byte and picks y if it is already x, so the contents always differ while the
    // size stays. In note.md it is the middle byte of the last character, which leaves invalid
    // UTF-8; the copy must therefore be compared as bytes.
    outside[outside.size() - 2] = outside[outside.size() - 2] == 'x' ? 'y' : 'x';
    const QDateTime ownWrite = QFileInfo(path).lastModified();
    writeAll(path, outside);
    // File times move in clock ticks, so a write this soon after the store's
    // may carry the same time; another program's edit comes later than that.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite)
                && file.setFileTime(ownWrite.addSecs(2), QFileDevice::FileModificationTime));
    }
    // Goes through the debounced path, so the comparison has to happen when the timer writes; the
    // step of one second is longer than the wait.
    rig.store->update(id, true, [](MeetingNote &n) { n.markdown += u"二"_s; });
    rig.timers.advance(1);

    QCOMPARE(entries(rig.folder(id), u"*.outside-*"_s), QStringList{kept});
    QCOMPARE(readAll(rig.folder(id) + u'/' + kept), outside);
    QVERIFY(rig.store->lastError().contains(kept));
    QVERIFY(rig.diskMarkdown(id).endsWith(u"一二"_s));
    // What the store wrote is now the known version again.
    rig.store->update(id, false, [](MeetingNote &n) { n.markdown += u"三"_s; });
    QCOMPARE(entries(rig.folder(id), u"*.outside-*"_s).size(), 1);
}

void NoteStoreTest::unreadableBodyIsKeptOnFirstSave()
{
    Rig rig(false);
    QString id;
    {
        NoteRepository repo(rig.root);
        id = repo.create(u"旧编码"_s, rig.clock).id;
    }
    const QByteArray gbk = QByteArray::fromHex("d6dcbbe1"); // 周会 in GB18030, not UTF-8
    writeAll(rig.root + u'/' + id + u"/note.md"_s, gbk);
    rig.reopen(rig.root);
    QVERIFY(rig.store->note(id)->markdown.isEmpty());

    // Only the title changes, yet the body file is at risk: the store holds it as empty text
    // because it could not decode it. The first save must therefore keep the original bytes beside
    // it.
    rig.store->update(id, false, [](MeetingNote &n) { n.meta.title = u"改名"_s; });
    QCOMPARE(readAll(rig.folder(id) + u"/note.outside-20260310-090000.md"_s), gbk);
}

// A failed save keeps the new text in memory and the record marked unsaved. Each flush tries again
// and signals each failure, until one succeeds and clears the mark.
void NoteStoreTest::failedSaveStaysUnsavedUntilFlushSucceeds()
{
    Rig rig;
    const QString id = rig.store->create(u"甲"_s, rig.clock)->id;
    QSignalSpy failed(rig.store.get(), &NoteStore::saveFailed);
    // A file where the record's folder should be makes every save fail.
    const QString aside = rig.sandbox.folder(u"aside"_s) + u'/' + id;
    // The record's folder is moved away whole, so that it can be put back later and the final
    // flush finds a normal record.
    QVERIFY(QDir().rename(rig.folder(id), aside));
    writeAll(rig.folder(id), "blocker");

    QVERIFY(!rig.store->update(id, false, [](MeetingNote &n) { n.markdown = u"新内容"_s; }));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), id);
    QVERIFY(rig.store->isUnsaved(id));
    QVERIFY(!rig.store->lastError().isEmpty());
    QCOMPARE(rig.store->note(id)->markdown, u"新内容"_s); // kept in memory

    rig.store->flush();
    QCOMPARE(failed.count(), 2); // retried, failed again

    // The blocking file has to go first, because the rename needs the path to be free.
    QVERIFY(QFile::remove(rig.folder(id)));
    QVERIFY(QDir().rename(aside, rig.folder(id)));
    rig.store->flush();
    QCOMPARE(rig.diskMarkdown(id), u"新内容"_s);
    QVERIFY(!rig.store->isUnsaved(id));
    QCOMPARE(failed.count(), 2);
}

// A folder whose meta.json is cut off or empty must not hide the readable records beside it. The
// store lists those and names the broken folder in lastError, both when it opens and when it
// changes its root.
void NoteStoreTest::unreadableRecordsAreReported()
{
    Rig rig(false);
    const QString other = rig.sandbox.folder(u"other"_s);
    {
        NoteRepository(rig.root).create(u"好"_s, rig.clock);
        NoteRepository(other).create(u"也好"_s, rig.clock);
    }
    writeAll(rig.root + u"/broken/meta.json"_s, "{\"title\":");
    writeAll(other + u"/cut/meta.json"_s, "");

    rig.reopen(rig.root);
    QCOMPARE(titles(rig.store->notes()), QStringList{u"好"_s});
    QVERIFY(rig.store->lastError().startsWith(u"纪要“broken”无法读取"_s));

    // Clears the first message, so the one checked below can only come from the root change.
    rig.store->setLastError(QString());
    rig.store->changeRoot(other, false);
    QCOMPARE(titles(rig.store->notes()), QStringList{u"也好"_s});
    QVERIFY(rig.store->lastError().startsWith(u"纪要“cut”无法读取"_s));
    QCOMPARE(readAll(other + u"/cut/meta.json"_s), QByteArray()); // left as it was
}

// A body another program turned into a pipe or a link out of the folder is
// neither read, copied nor written through; the change stays unsaved.
void NoteStoreTest::bodyNoRecordFileStopsTheSave_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << true << u"不是普通文件"_s;
    QTest::newRow("link out of the folder") << false << u"链接到数据文件夹之外"_s;
}

void NoteStoreTest::bodyNoRecordFileStopsTheSave()
{
    QFETCH(bool, pipe);
    QFETCH(QString, reason);
    Rig rig;
    const QString id = rig.store->create(u"周会"_s, rig.clock)->id;
    const QString body = rig.folder(id) + u"/note.md"_s;
    const QString outside = rig.sandbox.folder(u"outside"_s) + u"/theirs.md"_s;
    writeAll(outside, "外面的正文");
    // The path must be free, since neither mkfifo nor a new link replaces an existing file.
    QVERIFY(QFile::remove(body));
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(body).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(outside, body));

    // Opening a pipe for reading normally blocks until someone writes to it, so the store has to
    // look at the kind of file before it opens it; otherwise the test would hang here.
    QVERIFY(!rig.store->update(id, false, [](MeetingNote &n) { n.markdown = u"新内容"_s; }));
    QVERIFY(rig.store->isUnsaved(id));
    QVERIFY2(rig.store->lastError().contains(reason), qPrintable(rig.store->lastError()));
    QVERIFY(entries(rig.folder(id), u"*.outside-*"_s).isEmpty());
    QCOMPARE(readAll(outside), QByteArray("外面的正文"));

    rig.reopen(rig.root);
    // On loading, the same rule leaves the record out of the list and gives the reason, rather
    // than showing it with an empty body.
    QVERIFY(!rig.store->note(id));
    QVERIFY(rig.store->lastError().contains(reason));
}

// Covers how the root is chosen when none is passed: a folder from the preferences wins, otherwise
// the default is used and records from the legacy folder are moved into it.
void NoteStoreTest::configuredRootAndMigration()
{
    Rig rig(false);
    const QString legacy = NoteStore::legacyRoot();
    // Checked before records are written there, so that the legacy folder is known to lie below
    // the data home set in the environment.
    QVERIFY(legacy.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
    QString clash;
    {
        NoteRepository old(legacy);
        old.create(u"旧一"_s, rig.at(-1, 10));
        clash = old.create(u"旧二"_s, rig.at(-2, 10)).id;
        MeetingNote there;
        there.id = clash;
        there.meta.title = u"已在新目录"_s;
        there.meta.date = there.meta.created = there.meta.updated = rig.at(-3, 10);
        // Puts a record with the same id in the default folder. The migration must not overwrite
        // it, so the legacy one stays where it is and only the other record moves.
        NoteRepository(NoteStore::defaultRoot()).save(there);
    }
    rig.preferences->setValue(u"notesFolder"_s, QString()); // empty counts as none

    rig.reopen(std::nullopt);
    QCOMPARE(rig.store->repo().root(), NoteStore::defaultRoot());
    QVERIFY(rig.store->isDefaultRoot());
    QCOMPARE(titles(rig.store->notes()), (QStringList{u"旧一"_s, u"已在新目录"_s}));
    QCOMPARE(NoteRepository(legacy).noteIDs(), QStringList{clash}); // skipped, stays behind
    // Opening again runs over the same leftover, and the result must not change.
    rig.reopen(std::nullopt);
    QCOMPARE(NoteRepository(legacy).noteIDs(), QStringList{clash});

    const QString chosen = rig.sandbox.folder(u"chosen"_s);
    rig.preferences->setValue(u"notesFolder"_s, chosen);
    rig.reopen(std::nullopt);
    QCOMPARE(rig.store->repo().root(), chosen);
    QVERIFY(!rig.store->isDefaultRoot());
}

void NoteStoreTest::isDefaultRootToleratesSpelling_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("trailing slash") << u"/"_s;
    // Leaves the folder and enters it again by name, which leads back to the same place only while
    // the default root's last component has this name.
    QTest::newRow("parent component") << u"/../会议纪要"_s;
}

void NoteStoreTest::isDefaultRootToleratesSpelling()
{
    QFETCH(QString, suffix);
    Rig rig(false);
    rig.reopen(NoteStore::defaultRoot() + suffix);
    QVERIFY(rig.store->isDefaultRoot());
}

void NoteStoreTest::changeRootToSameFolderDoesNothing_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("as is") << QString();
    QTest::newRow("trailing slash") << u"/"_s;
    QTest::newRow("parent component") << u"/../minutes"_s;
}

// The same folder under another spelling must be recognised before anything else happens: the
// waiting save goes on waiting, playback is not stopped, nobody is told and no preference is
// written, even though a move was asked for.
void NoteStoreTest::changeRootToSameFolderDoesNothing()
{
    QFETCH(QString, suffix);
    Rig rig;
    const QString id = rig.store->create(u"甲"_s, rig.clock)->id;
    rig.store->update(id, true, [](MeetingNote &n) { n.markdown = u"等待中"_s; });
    QSignalSpy repoChanged(rig.store.get(), &NoteStore::repoChanged);
    int roots = 0;
    rig.store->onRootChange = [&](const QString &) { ++roots; };

    rig.store->changeRoot(rig.root + suffix, true);
    QCOMPARE(rig.timers.pendingCount(), 1); // not flushed
    QCOMPARE(rig.stops, 0);
    QCOMPARE(roots + repoChanged.count(), 0);
    QVERIFY(!rig.preferences->contains(u"notesFolder"_s));
}

void NoteStoreTest::changeRootStoresOrRemovesPreference()
{
    Rig rig;
    const QString id = rig.store->create(u"甲"_s, rig.clock)->id;
    rig.store->update(id, true, [](MeetingNote &n) { n.markdown = u"等待中"_s; });
    writeAll(rig.root + u"/todos.json"_s, R"({"version":1,"items":[]})");
    QString rerooted;
    rig.store->onRootChange = [&](const QString &root) {
        rerooted = root;
        // The callback runs after the root is known but before the records are read again. The
        // second change shows this: the default folder has no records, yet the old one is still
        // listed here.
        QCOMPARE(rig.store->notes().size(), 1); // before the reload
    };

    // The extra dot component and trailing slash are there to be removed; the repository, the
    // callback and the preference must all get the cleaned path.
    const QString other = rig.sandbox.folder(u"x"_s) + u"/./elsewhere/"_s;
    rig.store->changeRoot(other, true);
    const QString standardized = QDir::cleanPath(other);
    QCOMPARE(rig.store->repo().root(), standardized);
    QCOMPARE(rerooted, standardized);
    QCOMPARE(rig.preferences->value(u"notesFolder"_s).toString(), standardized);
    QCOMPARE(rig.stops, 1);
    QCOMPARE(rig.diskMarkdown(id), u"等待中"_s); // flushed, then moved
    QVERIFY(QFileInfo::exists(standardized + u"/todos.json"_s));
    QCOMPARE(titles(rig.store->notes()), QStringList{u"甲"_s});

    rig.store->changeRoot(NoteStore::defaultRoot(), false);
    QVERIFY(!rig.preferences->contains(u"notesFolder"_s));
    QVERIFY(rig.store->notes().isEmpty()); // without move: the target's own records
}

// A folder cannot be moved into itself, so the move is refused and nothing changes. Merely
// switching to the subfolder is allowed, and it starts with its own, empty list.
void NoteStoreTest::changeRootIntoSubfolder()
{
    Rig rig;
    rig.store->create(u"甲"_s, rig.clock);
    const QString inside = rig.root + u"/sub"_s;

    rig.store->changeRoot(inside, true);
    QCOMPARE(rig.store->lastError(), u"新目录不能放在当前纪要目录里面"_s);
    QCOMPARE(rig.store->repo().root(), rig.root);
    QCOMPARE(rig.store->notes().size(), 1);

    rig.store->changeRoot(inside, false);
    QCOMPARE(rig.store->repo().root(), inside);
    QVERIFY(rig.store->notes().isEmpty());
}

void NoteStoreTest::changeRootFailingKeepsEverything()
{
    Rig rig;
    rig.store->create(u"甲"_s, rig.clock);
    const QString chosen = rig.sandbox.folder(u"chosen"_s);
    rig.preferences->setValue(u"notesFolder"_s, rig.root);
    writeAll(chosen + u"/file"_s, "a file, not a folder");

    // The folder cannot be made because its parent is a plain file. Root, preference and list must
    // stay on the old folder.
    rig.store->changeRoot(chosen + u"/file/minutes"_s, true);
    QVERIFY(!rig.store->lastError().isEmpty());
    QCOMPARE(rig.stops, 1); // playback stops even though the change fails
    QCOMPARE(rig.store->repo().root(), rig.root);
    QCOMPARE(rig.preferences->value(u"notesFolder"_s).toString(), rig.root);
    QCOMPARE(titles(rig.store->notes()), QStringList{u"甲"_s});
}

void NoteStoreTest::moveFailingPartWayPutsEverythingBack()
{
    // A named pipe cannot be carried to another file system, so the move
    // stops at the record that holds one; what had moved comes back.
    const QString otherDevice = u"/dev/shm"_s;
    struct stat here {}, there {};
    if (::stat(otherDevice.toLocal8Bit().constData(), &there) != 0)
        QSKIP("no second file system");
    Rig rig;
    ::stat(rig.root.toLocal8Bit().constData(), &here);
    // On one device a rename would carry the pipe along and nothing would fail, so the test needs
    // two file systems and is skipped otherwise.
    if (here.st_dev == there.st_dev)
        QSKIP("the temporary folder is on the same file system");
    for (const QString &title : {u"甲"_s, u"乙"_s, u"丙"_s})
        rig.store->create(title, rig.clock);
    const QStringList order = rig.store->repo().noteIDs(); // the order the move walks
    // The pipe goes into the second of three records in the order of the move. The first has
    // therefore already moved when the failure comes, and must be brought back.
    QCOMPARE(::mkfifo(QFile::encodeName(rig.folder(order[1]) + u"/pipe"_s).constData(), 0600), 0);
    QTemporaryDir target(otherDevice + u"/notes-XXXXXX"_s);

    rig.store->changeRoot(target.path(), true);
    QVERIFY2(rig.store->lastError().startsWith(u"纪要目录没有移动，所有内容都还在原目录“"_s),
             qPrintable(rig.store->lastError()));
    QCOMPARE(rig.store->repo().root(), rig.root);
    QCOMPARE(entries(target.path()), QStringList());
    QCOMPARE(rig.store->notes().size(), 3);
    // Writes to the record that had gone and come back, to show that the store can still save it
    // in the old folder.
    QVERIFY(rig.store->update(order[0], false, [](MeetingNote &n) { n.markdown = u"x"_s; }));
    QCOMPARE(rig.diskMarkdown(order[0]), u"x"_s);
}

// A move that completed but whose process ended before the store switched
// to the new folder: the next store switches and says so.
void NoteStoreTest::moveCompletedBeforeACrashIsSwitchedToAtStart()
{
    Rig rig(false);
    const QString journal = rig.sandbox.folder(u"data"_s) + u"/move.json"_s;
    // Rig::reopen sets no journal path, so this version adds one and keeps the rest of the
    // environment. It also destroys the old store first.
    const auto reopen = [&](std::optional<QString> at) {
        NoteStore::Environment env = rig.environment();
        env.moveJournal = journal;
        rig.store.reset();
        rig.store = std::make_unique<NoteStore>(at, env);
    };
    rig.preferences->setValue(u"notesFolder"_s, rig.root);
    reopen(std::nullopt);
    rig.store->create(u"甲"_s, rig.clock);
    writeAll(rig.root + u"/todos.json"_s, R"({"version":1,"items":[]})");
    const QString other = rig.sandbox.folder(u"other"_s);
    writeAll(other + u"/todos.json"_s, R"({"version":1,"items":[]})");
    // Moves through the repository and not through changeRoot, so the records are in the new
    // folder and the journal is written, while the preference still names the old one. Destroying
    // the store next leaves the state a process that ended there would leave.
    QCOMPARE(rig.store->repo().moveAll(other, journal), 1);
    rig.store.reset();

    // Opens without a folder, so the store starts from the preference, finds the finished move in
    // the journal, and takes over the new root and preference before removing the journal.
    reopen(std::nullopt);
    QCOMPARE(rig.store->repo().root(), other);
    QCOMPARE(rig.preferences->value(u"notesFolder"_s).toString(), other);
    QCOMPARE(titles(rig.store->notes()), QStringList{u"甲"_s});
    QVERIFY2(rig.store->lastError().contains(other), qPrintable(rig.store->lastError()));
    QVERIFY(!QFileInfo::exists(journal));
    QVERIFY(!QFileInfo::exists(rig.root + u"/todos.json"_s)); // merged, then to the Trash
}

// A journal naming folders other than the configured one is set aside: no
// record folder moves or goes, and the store stays on its folder.
void NoteStoreTest::journalOfOtherFoldersIsSetAside()
{
    // Runs once for an unfinished and once for a finished move, since each could tempt the store
    // into different work on the files. Each round has its own Rig.
    for (const bool done : {false, true}) {
        Rig rig(false);
        const QString journal = rig.sandbox.folder(u"data"_s) + u"/move.json"_s;
        rig.preferences->setValue(u"notesFolder"_s, rig.root);
        const QString from = rig.sandbox.folder(u"from"_s);
        const QString to = rig.sandbox.folder(u"to"_s);
        // Both folders hold a record of the same name with different text, so moving or deleting
        // either one would show in the comparisons below.
        writeAll(from + u"/rec/note.md"_s, "那边的");
        writeAll(to + u"/rec/note.md"_s, "这边的");
        writeAll(to + u"/todos.json"_s, R"({"version":1,"items":[]})");
        writeAll(journal,
                 QJsonDocument(QJsonObject{{u"version"_s, 2},
                                           {u"from"_s, from},
                                           {u"to"_s, to},
                                           {u"steps"_s, QJsonArray{QJsonArray{u"rec"_s, u"rec"_s}}},
                                           {u"todos"_s, u"move"_s},
                                           {u"ideas"_s, u"none"_s},
                                           {u"done"_s, done}})
                     .toJson());
        NoteStore::Environment env = rig.environment();
        env.moveJournal = journal;
        rig.store = std::make_unique<NoteStore>(std::nullopt, env);

        QCOMPARE(rig.store->repo().root(), rig.root);
        QCOMPARE(rig.preferences->value(u"notesFolder"_s).toString(), rig.root);
        QCOMPARE(readAll(from + u"/rec/note.md"_s), QByteArray("那边的"));
        QCOMPARE(readAll(to + u"/rec/note.md"_s), QByteArray("这边的"));
        QVERIFY(QFile::exists(to + u"/todos.json"_s));
        QVERIFY(!QFile::exists(from + u"/todos.json"_s));
        QVERIFY(!QFile::exists(journal));
        // The journal is renamed and not deleted, so its contents remain while the next start no
        // longer finds it under its usual name.
        QVERIFY(QFile::exists(journal + u".set-aside"_s));
        QVERIFY2(rig.store->lastError().contains(u"没有按它移动或删除任何文件"_s), qPrintable(rig.store->lastError()));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed; QImage works without one. The
// include below brings in the moc code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(NoteStoreTest)
#include "NoteStoreTest.moc"
