/*
 * Checks the calendar store against real .ics files on disk. Before a test runs, a new temporary
 * folder is filled with a copy of the fixture calendars, one subfolder per calendar, so a test may
 * edit or delete files freely. Most tests open a store on that folder, read or change events, and
 * then look at the raw file text or open a second store on the same folder, which can only know
 * what reached the disk. Others build their own small tree beside it. libical is the independent
 * judge of file validity and of which occurrences a rule yields. Expected times count on the
 * process running in Shanghai time, which is set once before the first test.
 */
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "Platform/IcsCalendarStore.h"

#include <libical/ical.h>

#include <ctime>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// A Shanghai wall-clock time as a UTC instant. The zone is eight hours ahead, so shanghai(2026,
// 12, 14, 10) is 02:00 UTC on the 14th, and shanghai(2026, 12, 18) is 16:00 UTC on the 17th.
QDateTime shanghai(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Asia/Shanghai")).toUTC();
}

// Rebuilds every file's path relative to the source folder below the target folder. The walk lists
// files alone, so a folder without files in it is not carried over.
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        // QFile::copy does not create missing folders, so the parent has to exist first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
        // QFile::copy carries the source's permissions along. Fixtures from a read-only checkout
        // would otherwise stay unwritable, and the tests that save or edit them would fail.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Errors that libical found while parsing, as X-LIC-ERROR properties.
int parseErrors(icalcomponent *comp)
{
    // This counts the properties of the one component and does not descend, so nested events and
    // alarms are reached by the recursion below.
    int count = icalcomponent_count_properties(comp, ICAL_XLICERROR_PROPERTY);
    // libical keeps the position of this walk inside comp itself. The recursive call walks the
    // children of c, so it does not disturb the position here.
    for (icalcomponent *c = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT))
        count += parseErrors(c);
    return count;
}

// Keeps the order of the input, so callers can pick occurrences by index. An event whose file
// gives no UID is matched by the made-up name the store reports for it.
QList<EventRef> withUid(const QList<EventRef> &events, const QString &uid)
{
    QList<EventRef> out;
    for (const EventRef &e : events) {
        if (e->calendarItemExternalIdentifier() == uid)
            out.append(e);
    }
    return out;
}

// Relative to the tests folder: the compiler cache may record this file's own
// path relative to the build folder, where the fixtures are not.
QString fixture(const QString &name)
{
    // The result is empty when nothing is found, which callers can check before they use the path.
    return QFINDTESTDATA(u"Vellora/Platform/fixtures/"_s + name);
}

// Creates missing folders and replaces the whole content of an existing file. The file is closed
// when the function returns, so a store opened afterwards reads the full text.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(text);
}

// One line per occurrence, in time order: UTC times, or local days for all-day
// events, then the title.
QStringList describe(QList<EventRef> events)
{
    // The list is a copy, so sorting leaves the caller's alone. Events that start at the same
    // moment stay in the order the store gave them.
    std::stable_sort(events.begin(), events.end(),
                     [](const EventRef &a, const EventRef &b) { return a->startDate() < b->startDate(); });
    QStringList lines;
    for (const EventRef &e : events) {
        // All-day events begin at local midnight, so in UTC they would show the day before: 4
        // January in Shanghai starts at 16:00 UTC on the 3rd. The end is exclusive, so a single
        // day prints as 2027-01-04/2027-01-05.
        const QString span = e->isAllDay()
            ? e->startDate().toLocalTime().toString(u"yyyy-MM-dd"_s) + u'/' + e->endDate().toLocalTime().toString(u"yyyy-MM-dd"_s)
            : e->startDate().toUTC().toString(u"yyyy-MM-ddTHH:mm"_s) + u'/' + e->endDate().toUTC().toString(u"yyyy-MM-ddTHH:mm"_s);
        // An event without a title leaves the span followed by a single space.
        lines.append(span + u' ' + e->title().value_or(QString()));
    }
    return lines;
}

// The text of every VEVENT in a file, in order.
QList<QByteArray> eventBlocks(const QByteArray &text)
{
    QList<QByteArray> blocks;
    // Searching on from at + 1 finds the next block even when the current one has no end marker.
    for (qsizetype at = text.indexOf("BEGIN:VEVENT"); at >= 0; at = text.indexOf("BEGIN:VEVENT", at + 1)) {
        const qsizetype end = text.indexOf("END:VEVENT", at);
        // The 12 is the ten characters of END:VEVENT plus a CRLF, so a block includes its last
        // line break. With no end marker, -1 takes the rest of the text.
        blocks.append(text.mid(at, end < 0 ? -1 : end + 12 - at));
    }
    return blocks;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. It calls initTestCase once, init
// before each test and each data row, and a slot ending in _data to supply the rows for the test
// of the same name.
class IcsCalendarStoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readsCalendarFolders();
    void expandsSeriesWithExclusionAndMovedOccurrence();
    void readsAllDayZonedAndFloatingTimes();
    void readsAlarmsAndAttendees();
    void createdEventReadsBackAndFilesStayValid();
    void savingKeepsUnknownPropertiesAndBumpsSequence();
    void savingOneOccurrenceWritesOverride();
    void renamingCarriesTheAlarmText();
    void removingOneOccurrenceAddsExclusion();
    void removingSingleEventDeletesItsFile();
    void readOnlyCalendarRefusesWrites();
    void resetDropsUnsavedEdits();
    void malformedFilesAreSkipped();
    void outsideEditsAreAnnounced();
    void firstRequestCreatesRootWithOneCalendar();
    void readsRealWorldFiles_data();
    void readsRealWorldFiles();
    void writingKeepsEveryOtherObjectOfTheFile();
    void eventsWithoutUidGetOneWhenWritten();
    void writtenLinesEndWithCrlfAndFoldAt75Octets();
    void deletedEventComesBackUnderItsUid();
    void skippingAheadGivesTheSameOccurrences_data();
    void skippingAheadGivesTheSameOccurrences();
    void runawayRulesAreCutAndReported();

private:
    // Deletes its folder with everything in it when it is replaced or destroyed, so no path below
    // it may be used after the next init().
    std::unique_ptr<QTemporaryDir> m_dir;
    // The copied fixture calendars, inside m_dir. Tests that want a tree of their own put it
    // beside this folder, so the fixtures do not mix with it.
    QString m_root;
};

// All-day events and times without a zone are read as local time, so the expected instants depend
// on this zone. It has to be in place before a test creates its first date.
void IcsCalendarStoreTest::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library take up the changed variable.
    tzset();
}

// Also called by hand in renamingCarriesTheAlarmText, to start each of its cases from untouched
// files.
void IcsCalendarStoreTest::init()
{
    // The assignment destroys the previous test's folder.
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + u"/calendars"_s;
    const QString fixtures = fixture(u"calendars"_s);
    // A failure in init() makes Qt Test skip the test that would follow, so no test runs against
    // an empty root.
    QVERIFY(!fixtures.isEmpty());
    copyTree(fixtures, m_root);
}

void IcsCalendarStoreTest::readsCalendarFolders()
{
    IcsCalendarStore store(m_root);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::FullAccess);
    // The checks below go by index, so they also fix the order in which the store lists its
    // calendars.
    const QList<StoreCalendarRef> calendars = store.calendars();
    QCOMPARE(calendars.size(), 3);
    QCOMPARE(calendars[0]->id, u"holidays"_s);
    QCOMPARE(calendars[0]->title, u"节假日"_s);
    QVERIFY(!calendars[0]->allowsContentModifications);
    QCOMPARE(calendars[0]->color, QColor(0x34, 0xC7, 0x59, 0xFF));
    QCOMPARE(calendars[1]->title, u"个人"_s);
    // A calendar without a colour reports an invalid QColor rather than some default, so callers
    // can tell the two apart.
    QVERIFY(!calendars[1]->color.isValid());
    QVERIFY(calendars[1]->allowsContentModifications);
    QCOMPARE(calendars[2]->title, u"工作"_s);
    QCOMPARE(calendars[2]->color, QColor(u"#FF2D55"_s));
    QCOMPARE(calendars[2]->userAddresses, (QStringList{u"me@example.com"_s, u"me@work.example"_s}));
    // The first calendar in the list is read-only, so the default has to be one that accepts new
    // events.
    QCOMPARE(store.defaultCalendarForNewEvents()->id, u"personal"_s);
}

// The weekly series falls on Mondays at 10:00 Shanghai time. The range holds eight of them, 7
// December to 25 January; one is excluded and one moved, which leaves seven occurrences.
void IcsCalendarStoreTest::expandsSeriesWithExclusionAndMovedOccurrence()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> series = withUid(store.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    QList<QDateTime> starts;
    for (const EventRef &e : series)
        starts.append(e->startDate());
    // 21 Dec is excluded; 28 Dec moved to 29 Dec 14:00.
    const QList<QDateTime> expected = {
        shanghai(2026, 12, 7, 10), shanghai(2026, 12, 14, 10), shanghai(2026, 12, 29, 14), shanghai(2027, 1, 4, 10),
        shanghai(2027, 1, 11, 10), shanghai(2027, 1, 18, 10), shanghai(2027, 1, 25, 10),
    };
    // Comparing whole lists checks the order as well: the moved occurrence has to sort by its new
    // time, between 14 December and 4 January.
    QCOMPARE(starts, expected);
    const EventRef moved = series[2];
    QCOMPARE(moved->title(), std::optional<QString>(u"周会（改期）"_s));
    QCOMPARE(moved->endDate(), shanghai(2026, 12, 29, 15));
    QVERIFY(moved->isDetached());
    // The occurrence keeps the slot it was moved from, 28 December 10:00, although it now starts
    // on the 29th at 14:00. That slot is what ties it to the series.
    QCOMPARE(moved->occurrenceDate(), std::optional<QDateTime>(shanghai(2026, 12, 28, 10)));
    // The moved occurrence counts as part of the series too. All seven share one identifier,
    // calendar folder plus UID, so the identifier alone does not tell occurrences apart.
    for (const EventRef &e : series) {
        QVERIFY(e->hasRecurrenceRules());
        QCOMPARE(e->eventIdentifier(), u"work/weekly-1@example.com"_s);
        QCOMPARE(e->startDate().secsTo(e->endDate()), 3600);
    }
    // A range that only touches the moved occurrence's new day.
    QCOMPARE(withUid(store.events(shanghai(2026, 12, 29), shanghai(2026, 12, 30)), u"weekly-1@example.com"_s).size(), 1);
    // The old day has to be empty. If the rule still filled the slot, the meeting would show up
    // twice.
    QCOMPARE(withUid(store.events(shanghai(2026, 12, 28), shanghai(2026, 12, 29)), u"weekly-1@example.com"_s).size(), 0);
    // The store's lookup by identifier gives the first occurrence.
    QCOMPARE(store.event(u"work/weekly-1@example.com"_s)->startDate(), shanghai(2026, 12, 7, 10));
    // A lookup by UID gives one item for the whole series, not one per occurrence.
    QCOMPARE(store.calendarItems(u"weekly-1@example.com"_s).size(), 1);
    // The identifier starts with the calendar folder, so the same UID asked for under another
    // calendar finds nothing.
    QVERIFY(!store.event(u"personal/weekly-1@example.com"_s));
}

void IcsCalendarStoreTest::readsAllDayZonedAndFloatingTimes()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> events = store.events(utc(2026, 12, 15), utc(2027, 1, 2));
    // value(0) gives a null reference when no event matches, so the next check fails cleanly
    // instead of the test reading past an empty list.
    const EventRef allDay = withUid(events, u"allday-1@example.com"_s).value(0);
    QVERIFY(allDay);
    QVERIFY(allDay->isAllDay());
    QCOMPARE(allDay->startDate(), shanghai(2026, 12, 18));
    // The end is exclusive: the event covers the 18th and the 19th and ends at midnight as the
    // 20th begins.
    QCOMPARE(allDay->endDate(), shanghai(2026, 12, 20));
    const EventRef holiday = withUid(events, u"holiday-1@example.com"_s).value(0);
    QVERIFY(holiday);
    QCOMPARE(holiday->endDate(), shanghai(2027, 1, 2)); // one day without DTEND

    const EventRef newYork = withUid(events, u"newyork-1@example.com"_s).value(0);
    QVERIFY(newYork);
    // New York is five hours behind UTC in December, so 09:00 there is 14:00 UTC.
    QCOMPARE(newYork->startDate(), utc(2026, 12, 17, 14)); // 09:00 EST
    const EventRef floating = withUid(events, u"floating-1@example.com"_s).value(0);
    QVERIFY(floating);
    // A floating time names no zone and is read in the local one, so 09:00 means 09:00 in
    // Shanghai, which is 01:00 UTC.
    QCOMPARE(floating->startDate(), shanghai(2026, 12, 17, 9));
    QCOMPARE(floating->endDate(), shanghai(2026, 12, 17, 9, 30));
    // A missing title is reported as no value, which differs from an empty string.
    QVERIFY(!floating->title());
}

void IcsCalendarStoreTest::readsAlarmsAndAttendees()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> events = store.events(utc(2026, 12, 1), utc(2027, 1, 1));
    const EventRef weekly = withUid(events, u"weekly-1@example.com"_s).value(0);
    // Relative alarms are in seconds, negative for before the event: -900 is 15 minutes ahead of
    // the start.
    QCOMPARE(weekly->alarms(), QList<EventAlarm>{EventAlarm::relative(-900)});
    const EventRef newYork = withUid(events, u"newyork-1@example.com"_s).value(0);
    const QList<EventAlarm> expected = {EventAlarm::absolute(utc(2026, 12, 17, 13, 30)),
                                        EventAlarm::relative(-300, EventAlarm::Related::End)};
    QCOMPARE(newYork->alarms(), expected);
    // This alarm counts from the end of the event, so both times are passed in. The event runs
    // from 14:00 to 15:00 UTC, and 300 seconds before the end is 14:55; counted from the start it
    // would be 13:55.
    QCOMPARE(newYork->alarms()[1].due(newYork->startDate(), newYork->endDate()), utc(2026, 12, 17, 14, 55));

    const EventRef declined = withUid(events, u"declined-1@example.com"_s).value(0);
    QCOMPARE(declined->attendees().size(), 3);
    QCOMPARE(declined->attendees()[0].name, std::optional<QString>(u"王芳"_s));
    QVERIFY(!declined->attendees()[0].isCurrentUser);
    QCOMPARE(declined->attendees()[2].status, EventAttendee::Status::Pending);
    // The declined event must be recognised by the user's own attendee entry, the second here, and
    // not by the answers of the others.
    QVERIFY(declined->attendees()[1].isCurrentUser);
    QVERIFY(declined->declinedByCurrentUser());
    QVERIFY(!weekly->declinedByCurrentUser());
}

void IcsCalendarStoreTest::createdEventReadsBackAndFilesStayValid()
{
    IcsCalendarStore store(m_root);
    EventRef event = store.newEvent();
    event->setCalendar(store.calendar(u"personal"_s));
    // Commas and semicolons separate values in iCalendar text and have to be escaped in the file.
    // The line break in the notes below needs the same care, and all of it must come back
    // unchanged.
    event->setTitle(u"产品评审, 第二轮; \"A\""_s);
    event->setStartDate(shanghai(2026, 12, 20, 15));
    event->setEndDate(shanghai(2026, 12, 20, 16));
    event->setLocation(u"A座 302"_s);
    event->setNotes(u"第一行\n第二行"_s);
    event->setURL(QUrl(u"https://meet.example.com/abc?x=1"_s));
    event->setAlarms({EventAlarm::relative(-300), EventAlarm::absolute(shanghai(2026, 12, 20, 9))});
    store.save(event);
    // The identifier has to be usable right after the save, through the same object the caller
    // filled in.
    QVERIFY(!event->eventIdentifier().isEmpty());
    QVERIFY(!event->hasChanges());

    // The second store has no share in the first one's memory, so the comparison of all fields
    // covers what was really written.
    IcsCalendarStore reread(m_root);
    const EventRef back = reread.event(event->eventIdentifier());
    QVERIFY(back);
    QCOMPARE(back->fields(), event->fields());

    // Every file the store wrote or left is valid iCalendar to libical.
    QDirIterator it(m_root, {u"*.ics"_s}, QDir::Files, QDirIterator::Subdirectories);
    // Counted so that the loop cannot pass by finding no files at all.
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // The parser hands over a component tree that the caller has to free.
        icalcomponent *comp = icalparser_parse_string(readFile(path).constData());
        QVERIFY2(comp, qPrintable(path));
        QCOMPARE(parseErrors(comp), 0);
        icalcomponent_free(comp);
        ++files;
    }
    // The seven fixture files plus the new event's own file.
    QCOMPARE(files, 8);
}

void IcsCalendarStoreTest::savingKeepsUnknownPropertiesAndBumpsSequence()
{
    IcsCalendarStore store(m_root);
    const EventRef plain = store.event(u"personal/plain-1@example.com"_s);
    QVERIFY(plain);
    plain->setTitle(u"看牙医"_s);
    plain->setAlarms({EventAlarm::relative(0)});
    store.save(plain);
    const QByteArray text = readFile(m_root + u"/personal/plain.ics"_s);
    QVERIFY(text.contains("X-FOO:bar"));
    QVERIFY(text.contains("SUMMARY:看牙医"));
    QVERIFY(text.contains("SEQUENCE:1"));
    // A save writes a new stamp, so the one from the fixture must be gone.
    QVERIFY(!text.contains("DTSTAMP:20261201T000000Z"));
    // Untouched times keep their form.
    QVERIFY(text.contains("DTSTART:20261216T020000Z"));

    // Reading the file anew shows that the edited title and the alarm at the very start of the
    // event, offset 0, survive the round trip.
    IcsCalendarStore reread(m_root);
    const EventRef back = reread.event(plain->eventIdentifier());
    QCOMPARE(back->title(), std::optional<QString>(u"看牙医"_s));
    QCOMPARE(back->alarms(), QList<EventAlarm>{EventAlarm::relative(0)});
}

void IcsCalendarStoreTest::savingOneOccurrenceWritesOverride()
{
    IcsCalendarStore store(m_root);
    // A one-day range picks out the single occurrence of 14 December.
    const EventRef second = withUid(store.events(shanghai(2026, 12, 14), shanghai(2026, 12, 15)),
                                    u"weekly-1@example.com"_s).value(0);
    QVERIFY(second);
    second->setStartDate(shanghai(2026, 12, 14, 10, 30));
    second->setEndDate(shanghai(2026, 12, 14, 11, 30));
    // Clears the alarm of this occurrence alone. The checks further down make sure the series
    // still has its own.
    second->setAlarms({});
    store.save(second);
    QVERIFY(second->isDetached());

    const QByteArray text = readFile(m_root + u"/work/weekly.ics"_s);
    // The override names the slot it replaces, 10:00, and not its new start of 10:30, in the same
    // zone form as the series. With the new time here, no slot of the rule would match and both
    // meetings would show.
    QVERIFY(text.contains("RECURRENCE-ID;TZID=Asia/Shanghai:20261214T100000"));
    QVERIFY(text.contains("DTSTART;TZID=Asia/Shanghai:20261214T103000"));
    QVERIFY(text.contains("X-FOO;X-PARAM=1:keep me"));
    QVERIFY(text.contains("X-ALARM-EXTRA:yes")); // the series keeps its alarm

    IcsCalendarStore reread(m_root);
    const QList<EventRef> series = withUid(reread.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    // Still seven: the override takes the place of its slot instead of adding an eighth
    // occurrence.
    QCOMPARE(series.size(), 7);
    QCOMPARE(series[1]->startDate(), shanghai(2026, 12, 14, 10, 30));
    QVERIFY(series[1]->alarms().isEmpty());
    QCOMPARE(series[0]->alarms().size(), 1);
    // The occurrences after the edited one stay at 10:00.
    QCOMPARE(series[3]->startDate(), shanghai(2027, 1, 4, 10));
}

// Other calendars show an alarm's own text when it goes off: the text that
// was the title follows a new title, a text of the user's own stays.
void IcsCalendarStoreTest::renamingCarriesTheAlarmText()
{
    // One event to rename, with lines its block must contain afterwards and lines it must not.
    struct Case {
        const char *name;
        QString id; // empty: an event made here
        std::optional<QString> title;
        QString renamed;
        QList<QByteArray> kept, gone;
    };
    // The trailing \r\n in the expected lines pins the end of the text, so a longer description
    // that merely begins the same way does not count. The untitled case expects the alarm to take
    // the new title and no 会议 line to be left behind.
    const QList<Case> cases{
        {"made here", {}, u"周会"_s, u"产品周会"_s, {"DESCRIPTION:产品周会\r\n"}, {"DESCRIPTION:周会\r\n"}},
        {"made without a title", {}, std::nullopt, u"评审"_s, {"DESCRIPTION:评审\r\n"}, {"DESCRIPTION:会议\r\n"}},
        {"written elsewhere with the title",
         u"work/weekly-1@example.com"_s,
         {},
         u"双周会"_s,
         {"DESCRIPTION:双周会\r\n", "X-ALARM-EXTRA:yes"},
         {"DESCRIPTION:周会\r\n"}},
        {"texts of the user's own",
         u"work/newyork-1@example.com"_s,
         {},
         u"伦敦电话会"_s,
         {"DESCRIPTION:提醒\r\n", "DESCRIPTION:结束前\r\n"},
         {"DESCRIPTION:伦敦电话会\r\n"}},
    };
    for (const Case &c : cases) {
        // Gives each case fresh files. The store of the previous round is already destroyed by
        // then, so it does not see its folder vanish.
        init();
        IcsCalendarStore store(m_root);
        // For a series this is the first occurrence, so the save further down writes an override
        // and leaves the series with its old title.
        EventRef event = c.id.isEmpty() ? store.newEvent() : store.event(c.id);
        QVERIFY2(event, c.name);
        // The new event is saved once under its first title, so that the rename has an alarm text
        // on disk to carry over.
        if (c.id.isEmpty()) {
            event->setCalendar(store.calendar(u"personal"_s));
            event->setTitle(c.title);
            event->setStartDate(shanghai(2026, 12, 20, 15));
            event->setEndDate(shanghai(2026, 12, 20, 16));
            event->setAlarms({EventAlarm::relative(-300)});
            store.save(event);
        }
        // Read after the save above, when a new event has the UID it was written under.
        const QString uid = event->calendarItemExternalIdentifier();
        event->setTitle(c.renamed);
        store.save(event);

        // The renamed event's own block (a first occurrence of a series is
        // written as an override of its own).
        QByteArray text;
        QDirIterator it(m_root, {u"*.ics"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Both conditions are needed: an override has the same UID as its series, and only the
            // new title tells their blocks apart.
            for (const QByteArray &block : eventBlocks(readFile(it.next())))
                if (block.contains("UID:" + uid.toUtf8()) && block.contains("SUMMARY:" + c.renamed.toUtf8()))
                    text = block;
        }
        QVERIFY2(!text.isEmpty(), c.name);
        for (const QByteArray &line : c.kept)
            QVERIFY2(text.contains(line), qPrintable(c.name + u": "_s + QString::fromUtf8(line)));
        for (const QByteArray &line : c.gone)
            QVERIFY2(!text.contains(line), qPrintable(c.name + u": "_s + QString::fromUtf8(line)));
    }
}

void IcsCalendarStoreTest::removingOneOccurrenceAddsExclusion()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> before = withUid(store.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    // The list was fetched before the first removal, and its other entries must stay usable after
    // the file has been rewritten.
    store.remove(before[3]);      // 4 Jan
    store.remove(before[2]);      // the moved occurrence
    const QList<EventRef> after = withUid(store.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    // Seven less two. Dropping the override alone would bring back the plain meeting of 28
    // December from the rule and make six, so the old slot has to be excluded as well.
    QCOMPARE(after.size(), 5);
    for (const EventRef &e : after) {
        QVERIFY(e->startDate() != shanghai(2027, 1, 4, 10));
        QVERIFY(e->startDate() != shanghai(2026, 12, 29, 14));
    }
    const QByteArray text = readFile(m_root + u"/work/weekly.ics"_s);
    // The exclusion is written in the zone form of the series start.
    QVERIFY(text.contains("EXDATE;TZID=Asia/Shanghai:20270104T100000"));
    // The removed occurrence was the file's one override, so none may be left.
    QVERIFY(!text.contains("RECURRENCE-ID"));
}

void IcsCalendarStoreTest::removingSingleEventDeletesItsFile()
{
    IcsCalendarStore store(m_root);
    store.remove(store.event(u"personal/plain-1@example.com"_s));
    // The event was the last one in its file, so the file goes with it rather than staying behind
    // empty.
    QVERIFY(!QFile::exists(m_root + u"/personal/plain.ics"_s));
    QVERIFY(!store.event(u"personal/plain-1@example.com"_s));
    // An event that was never saved has nothing to remove, and the store reports that as an error.
    QVERIFY_THROWS_EXCEPTION(CalendarStoreError, store.remove(store.newEvent()));
}

void IcsCalendarStoreTest::readOnlyCalendarRefusesWrites()
{
    IcsCalendarStore store(m_root);
    const QByteArray before = readFile(m_root + u"/holidays/holiday.ics"_s);
    const EventRef holiday = store.event(u"holidays/holiday-1@example.com"_s);
    // Editing the object in memory is allowed; the refusal comes when it is saved.
    holiday->setTitle(u"改名"_s);
    // Caught by hand because the error code and the message shown to the user are checked too, not
    // just that something was thrown.
    try {
        store.save(holiday);
        QFAIL("saving into a read-only calendar succeeded");
    } catch (const CalendarStoreError &error) {
        QCOMPARE(error.code(), int(CalendarStoreError::ReadOnlyCalendar));
        QVERIFY(error.message().contains(u"只读"_s));
    }
    QVERIFY_THROWS_EXCEPTION(CalendarStoreError, store.remove(holiday));
    EventRef created = store.newEvent();
    created->setCalendar(store.calendar(u"holidays"_s));
    created->setStartDate(utc(2026, 12, 20, 1));
    created->setEndDate(utc(2026, 12, 20, 2));
    QVERIFY_THROWS_EXCEPTION(CalendarStoreError, store.save(created));
    // The bytes are compared, so even a rewrite with the same meaning would be noticed.
    QCOMPARE(readFile(m_root + u"/holidays/holiday.ics"_s), before);
    // The refused new event must not leave a file of its own either.
    QCOMPARE(QDir(m_root + u"/holidays"_s).entryList({u"*.ics"_s}, QDir::Files).size(), 1);
}

void IcsCalendarStoreTest::resetDropsUnsavedEdits()
{
    IcsCalendarStore store(m_root);
    const EventRef plain = store.event(u"personal/plain-1@example.com"_s);
    plain->setTitle(u"未保存"_s);
    plain->setAlarms({EventAlarm::relative(-60)});
    QVERIFY(plain->hasChanges());
    store.reset();
    // The reference taken before the reset shows the stored values again, so holders of an event
    // need not look it up anew.
    QCOMPARE(plain->title(), std::optional<QString>(u"看牙"_s));
    QVERIFY(plain->alarms().isEmpty());
    QVERIFY(!plain->hasChanges());
}

void IcsCalendarStoreTest::malformedFilesAreSkipped()
{
    const auto put = [&](const QString &name, const QByteArray &text) {
        QFile out(m_root + u"/personal/"_s + name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    // Holds a byte that is not valid UTF-8 and an event that is opened but not closed.
    put(u"garbage.ics"_s, "\x01\xff not a calendar\nBEGIN:VEVENT\n");
    // Without a start the event has no place in time, so it must not turn up in the range.
    put(u"nostart.ics"_s, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:nostart\nSUMMARY:x\nEND:VEVENT\nEND:VCALENDAR\n");
    // Several faults in one event: an end half an hour before the start, an interval of zero, an
    // unknown weekday and an unreadable alarm trigger. The event itself must still be shown.
    put(u"badrule.ics"_s, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:badrule\nDTSTART:20261216T010000Z\n"
                          "DTEND:20261216T003000Z\nRRULE:FREQ=WEEKLY;INTERVAL=0;BYDAY=XX\n"
                          "BEGIN:VALARM\nTRIGGER:nonsense\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n");
    // Starting at 01:00, this rule has 82,800 seconds left to fill in the queried day.
    put(u"secondly.ics"_s, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:secondly\nDTSTART:20261216T010000Z\n"
                           "RRULE:FREQ=SECONDLY\nEND:VEVENT\nEND:VCALENDAR\n");
    IcsCalendarStore store(m_root);
    const QList<EventRef> events = store.events(utc(2026, 12, 16), utc(2026, 12, 17));
    // The good file in the same folder is still read beside the broken ones.
    QVERIFY(withUid(events, u"plain-1@example.com"_s).size() == 1);
    QVERIFY(withUid(events, u"nostart"_s).isEmpty());
    // An end before the start is read as no length at all.
    const QList<EventRef> bad = withUid(events, u"badrule"_s);
    QVERIFY(!bad.isEmpty());
    QCOMPARE(bad[0]->startDate(), bad[0]->endDate());
    // A runaway rule is cut off instead of stalling the query.
    QVERIFY(withUid(events, u"secondly"_s).size() <= 100001);
}

void IcsCalendarStoreTest::outsideEditsAreAnnounced()
{
    IcsCalendarStore store(m_root);
    QCOMPARE(store.calendars().size(), 3);
    QSignalSpy spy(&store, &CalendarStore::changed);
    QByteArray text = readFile(m_root + u"/personal/plain.ics"_s);
    text.replace("SUMMARY:看牙", "SUMMARY:洗牙");
    {
        // The inner scope closes the file, so the whole text is on disk before the wait begins.
        QFile out(m_root + u"/personal/plain.ics"_s);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    // Waiting runs the event loop, which the store needs to hear of the change, and gives up after
    // three seconds.
    QVERIFY(spy.wait(3000));
    QCOMPARE(store.event(u"personal/plain-1@example.com"_s)->title(), std::optional<QString>(u"洗牙"_s));

    spy.clear();
    QDir(m_root).mkdir(u"team"_s);
    QVERIFY(spy.wait(3000));
    // A new folder counts as a calendar even while it is empty, which makes the three into four.
    QCOMPARE(store.calendars().size(), 4);
}

void IcsCalendarStoreTest::firstRequestCreatesRootWithOneCalendar()
{
    // Has to be set before the default path is asked for. It stays set for the rest of the
    // process, and the tests after this one pass their root explicitly.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path() + u"/fresh"_s));
    const QString root = m_dir->path() + u"/fresh/Vellora/calendars"_s;
    QCOMPARE(IcsCalendarStore::defaultRootPath(), root);
    IcsCalendarStore store;
    // The folder does not exist yet. Constructing the store must not create it; that waits for the
    // request below.
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::NotDetermined);
    QVERIFY(store.calendars().isEmpty());
    bool answered = false;
    bool granted = false;
    store.requestFullAccess([&](bool ok, std::optional<QString>) {
        answered = true;
        granted = ok;
    });
    // The answer may arrive through the event loop, so this keeps the loop running until it does.
    // The flags the callback refers to live on in this function meanwhile.
    QTRY_VERIFY(answered);
    QVERIFY(granted);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::FullAccess);
    const QList<StoreCalendarRef> calendars = store.calendars();
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(calendars[0]->title, u"日历"_s);
    QVERIFY(calendars[0]->allowsContentModifications);
    // A colour of its own, in the calendar's folder as other programs keep it.
    QCOMPARE(calendars[0]->color, systemBlue());
    QFile color(root + u"/default/color"_s);
    QVERIFY(color.open(QIODevice::ReadOnly));
    // The exact content, with no line break after it.
    QCOMPARE(color.readAll(), QByteArray("#007AFF"));
}

// Each row names a fixture, a query range and the lines describe() must give for it, sorted by
// start.
void IcsCalendarStoreTest::readsRealWorldFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("expected");

    // Ordinary occurrences last one hour. The two periods in between bring their own length, 13
    // hours on 1 January and five and a half on the 4th.
    QTest::newRow("periods give their own end or length")
        << u"rdate-periods.ics"_s << utc(1996, 12, 29) << utc(1997, 1, 10)
        << QStringList{u"1996-12-30T18:00/1996-12-30T19:00 Periods"_s, u"1997-01-01T18:00/1997-01-02T07:00 Periods"_s,
                       u"1997-01-04T01:00/1997-01-04T06:30 Periods"_s, u"1997-01-06T18:00/1997-01-06T19:00 Periods"_s};
    // The change on 20 January moves the start by two hours and stretches the meeting to 90
    // minutes. The 27th and 3 February have to take over the shift, the length and the title,
    // while the 6th and 13th stay as they were.
    QTest::newRow("this and future moves every later occurrence")
        << u"this-and-future.ics"_s << utc(1996, 1, 1) << utc(1996, 3, 1)
        << QStringList{u"1996-01-06T12:00/1996-01-06T13:00 Weekly"_s, u"1996-01-13T12:00/1996-01-13T13:00 Weekly"_s,
                       u"1996-01-20T14:00/1996-01-20T15:30 Weekly later"_s,
                       u"1996-01-27T14:00/1996-01-27T15:30 Weekly later"_s,
                       u"1996-02-03T14:00/1996-02-03T15:30 Weekly later"_s};
    QTest::newRow("every calendar of a stream")
        << u"two-calendars.ics"_s << utc(2027, 1, 1) << utc(2027, 2, 1)
        << QStringList{u"2027-01-05T01:00/2027-01-05T02:00 First"_s, u"2027-01-06T01:00/2027-01-06T02:00 Second"_s,
                       u"2027-01-07T01:00/2027-01-07T02:00 Third"_s};
    QTest::newRow("events without UID")
        << u"no-uid.ics"_s << utc(2027, 1, 1) << utc(2027, 2, 1)
        << QStringList{u"2027-01-05T01:00/2027-01-05T02:00 Single"_s, u"2027-01-06T03:00/2027-01-06T04:00 Daily"_s,
                       u"2027-01-07T03:00/2027-01-07T04:00 Daily"_s};
    QTest::newRow("copies: highest sequence, then latest stamp, overrides once")
        << u"duplicates.ics"_s << utc(2027, 1, 1) << utc(2027, 2, 1)
        << QStringList{u"2027-01-05T05:00/2027-01-05T06:00 Copy seq 2"_s,
                       u"2027-01-06T03:00/2027-01-06T04:00 Newer stamp"_s,
                       u"2027-01-07T01:00/2027-01-07T02:00 Series"_s, u"2027-01-08T07:00/2027-01-08T08:00 Moved"_s};
    // The series is weekly, 4, 11 and 18 January. Its exception names the slot by a date-time
    // although the series has bare dates, and it must still replace the 11th instead of showing
    // beside it.
    QTest::newRow("all-day series moved by a date-time")
        << u"allday-datetime-rid.ics"_s << utc(2027, 1, 1) << utc(2027, 2, 1)
        << QStringList{u"2027-01-04/2027-01-05 All day"_s, u"2027-01-12/2027-01-13 All day moved"_s,
                       u"2027-01-18/2027-01-19 All day"_s};
    // Berlin is an hour ahead of UTC in January; an unknown zone reads as
    // local (Shanghai) time.
    QTest::newRow("zone names without VTIMEZONE")
        << u"zone-names.ics"_s << utc(2027, 1, 1) << utc(2027, 2, 1)
        << QStringList{u"2027-01-05T04:00/2027-01-05T04:30 Unknown"_s, u"2027-01-05T08:00/2027-01-05T08:30 IANA"_s,
                       u"2027-01-05T09:00/2027-01-05T09:30 Prefixed"_s, u"2027-01-05T10:00/2027-01-05T10:30 Windows"_s};
}

void IcsCalendarStoreTest::readsRealWorldFiles()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, expected);
    const QString source = fixture(u"realworld/"_s + name);
    QVERIFY(!source.isEmpty());
    const QString root = m_dir->path() + u"/realworld"_s;
    // The file becomes the sole content of one calendar named cal, in a root apart from the copied
    // fixtures.
    writeFile(root + u"/cal/"_s + name, readFile(source));
    IcsCalendarStore store(root);
    QCOMPARE(describe(store.events(from, to)), expected);
    // A second read of the same file names the events the same way.
    QStringList ids;
    for (const EventRef &e : store.events(from, to))
        ids.append(e->eventIdentifier());
    IcsCalendarStore again(root);
    QStringList idsAgain;
    for (const EventRef &e : again.events(from, to))
        idsAgain.append(e->eventIdentifier());
    // Some of these files give no UID, so the store makes a name up. It must come out the same on
    // every reading, and each name must lead back to an event.
    QCOMPARE(idsAgain, ids);
    for (const QString &id : ids)
        QVERIFY2(again.event(id), qPrintable(id));
}

void IcsCalendarStoreTest::writingKeepsEveryOtherObjectOfTheFile()
{
    const QString root = m_dir->path() + u"/stream"_s;
    const QString path = root + u"/cal/two-calendars.ics"_s;
    writeFile(path, readFile(fixture(u"realworld/two-calendars.ics"_s)));
    const QByteArray before = readFile(path);
    IcsCalendarStore store(root);
    const EventRef second = store.event(u"cal/second@example.com"_s);
    QVERIFY(second);
    second->setTitle(u"第二个会"_s);
    store.save(second);

    const QByteArray after = readFile(path);
    const QList<QByteArray> was = eventBlocks(before);
    const QList<QByteArray> now = eventBlocks(after);
    QCOMPARE(now.size(), 3);
    // The neighbours of the changed event keep their exact bytes, not just their meaning.
    QCOMPARE(now[0], was[0]);
    QCOMPARE(now[2], was[2]);
    QVERIFY(now[1].contains("SUMMARY:第二个会"));
    QVERIFY(now[1].contains("X-KEEP-ME:second unknown"));
    // Everything but the changed event is the file's own text.
    QCOMPARE(after, QByteArray(before).replace(was[1], now[1]));

    // Removing one event of the stream keeps the rest, the task included.
    IcsCalendarStore reread(root);
    // The first calendar of the stream loses its event here, yet its wrapper and its name have to
    // stay, as the checks below show.
    reread.remove(reread.event(u"cal/first@example.com"_s));
    const QByteArray last = readFile(path);
    QCOMPARE(eventBlocks(last).size(), 2);
    QVERIFY(last.contains("BEGIN:VTODO"));
    QVERIFY(last.contains("X-WR-CALNAME:First"));
    QCOMPARE(describe(IcsCalendarStore(root).events(utc(2027, 1, 1), utc(2027, 2, 1))),
             (QStringList{u"2027-01-06T01:00/2027-01-06T02:00 第二个会"_s, u"2027-01-07T01:00/2027-01-07T02:00 Third"_s}));
}

void IcsCalendarStoreTest::eventsWithoutUidGetOneWhenWritten()
{
    const QString root = m_dir->path() + u"/nouid"_s;
    const QString path = root + u"/cal/no-uid.ics"_s;
    writeFile(path, readFile(fixture(u"realworld/no-uid.ics"_s)));
    const QByteArray before = readFile(path);
    IcsCalendarStore store(root);
    const QList<EventRef> events = store.events(utc(2027, 1, 1), utc(2027, 2, 1));
    QCOMPARE(events.size(), 3);
    // The made-up name is the file name, a # and the event's position, counted from 1.
    const EventRef single = withUid(events, u"no-uid.ics#1"_s).value(0);
    QVERIFY(single);
    QCOMPARE(single->eventIdentifier(), u"cal/no-uid.ics#1"_s);
    single->setTitle(u"改过"_s);
    store.save(single);
    const QString uid = single->calendarItemExternalIdentifier();
    // A # would mean the made-up name is still in use; the save has to replace it with a real UID.
    QVERIFY(!uid.contains(u'#'));

    const QByteArray after = readFile(path);
    QVERIFY(after.contains("UID:" + uid.toUtf8()));
    QVERIFY(after.contains("X-KEEP-ME:single unknown"));
    // The other event was not touched, so it must not be given a UID in passing.
    QCOMPARE(eventBlocks(after)[1], eventBlocks(before)[1]);
    IcsCalendarStore reread(root);
    QCOMPARE(reread.event(single->eventIdentifier())->title(), std::optional<QString>(u"改过"_s));
    // The untouched series keeps its made-up name; removing one of its days
    // gives it a UID and leaves the other day.
    const QList<EventRef> daily = withUid(reread.events(utc(2027, 1, 1), utc(2027, 2, 1)), u"no-uid.ics#2"_s);
    QCOMPARE(daily.size(), 2);
    reread.remove(daily[0]);
    QCOMPARE(describe(IcsCalendarStore(root).events(utc(2027, 1, 1), utc(2027, 2, 1))),
             (QStringList{u"2027-01-05T01:00/2027-01-05T02:00 改过"_s, u"2027-01-07T03:00/2027-01-07T04:00 Daily"_s}));
    // One for each of the two events now that both have been written.
    QCOMPARE(readFile(path).count("UID:"), 2);
}

void IcsCalendarStoreTest::writtenLinesEndWithCrlfAndFoldAt75Octets()
{
    IcsCalendarStore store(m_root);
    EventRef event = store.newEvent();
    event->setCalendar(store.calendar(u"personal"_s));
    // Each of these characters takes three octets in UTF-8. After the eight of SUMMARY: there is
    // room for 22 of them, 74 octets in all, and a plain cut at 75 would split the next one.
    const QString title = u"季度产品规划评审会议，请各部门负责人提前准备材料并按时参加，会后整理纪要发给全体同事"_s;
    event->setTitle(title);
    // Mixes single-octet and three-octet characters, so the folds fall at other offsets than in
    // the title.
    event->setNotes(QString(u'x').repeated(200) + u"。"_s + u"说明"_s.repeated(40));
    event->setStartDate(shanghai(2026, 12, 20, 15));
    event->setEndDate(shanghai(2026, 12, 20, 16));
    store.save(event);
    // An edit of a file written elsewhere with bare line feeds.
    const EventRef plain = store.event(u"personal/plain-1@example.com"_s);
    plain->setLocation(u"会议室"_s.repeated(30));
    store.save(plain);

    // A new event's file is named after its UID, while the edited one keeps the name it had.
    for (const QString &name : {event->calendarItemExternalIdentifier() + u".ics"_s, u"plain.ics"_s}) {
        const QByteArray text = readFile(m_root + u"/personal/"_s + name);
        const QList<QByteArray> blocks = eventBlocks(text);
        QCOMPARE(blocks.size(), 1);
        const QList<QByteArray> lines = blocks[0].split('\n');
        // The last piece is what follows the final line feed, not a full line, so it is left out.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
            const QByteArray line = lines[i].chopped(1);
            // The size of a QByteArray is in octets, as the limit is, and the line break does not
            // count towards it.
            QVERIFY2(line.size() <= 75, line.constData());
            // No character is split over two lines.
            QVERIFY2(QString::fromUtf8(line).toUtf8() == line, line.constData());
        }
    }
    IcsCalendarStore reread(m_root);
    // Unfolding has to join the pieces without losing or adding anything.
    QCOMPARE(reread.event(event->eventIdentifier())->title(), std::optional<QString>(title));
    QCOMPARE(reread.event(plain->eventIdentifier())->location(), std::optional<QString>(u"会议室"_s.repeated(30)));
}

void IcsCalendarStoreTest::deletedEventComesBackUnderItsUid()
{
    IcsCalendarStore store(m_root);
    const EventRef plain = store.event(u"personal/plain-1@example.com"_s);
    store.remove(plain);
    // Asks for the UID of the event just removed, which is free again. The removed object still
    // holds its fields, and they are copied from it here.
    EventRef back = store.newEvent(u"plain-1@example.com"_s);
    back->setCalendar(store.calendar(u"personal"_s));
    back->setTitle(plain->title());
    back->setStartDate(plain->startDate());
    back->setEndDate(plain->endDate());
    store.save(back);
    QCOMPARE(back->eventIdentifier(), u"personal/plain-1@example.com"_s);
    QCOMPARE(IcsCalendarStore(m_root).event(u"personal/plain-1@example.com"_s)->title(), plain->title());

    // A UID still in use, or one that is no plain name, is not reused as
    // such: no two events share a UID and no file lands outside the folder.
    const auto createWith = [&](const QString &uid) {
        EventRef e = store.newEvent(uid);
        e->setCalendar(store.calendar(u"personal"_s));
        e->setStartDate(utc(2026, 12, 20, 1));
        e->setEndDate(utc(2026, 12, 20, 2));
        store.save(e);
        return e;
    };
    // This UID is in use in another calendar, so the new event in personal has to get a different
    // one.
    QVERIFY(createWith(u"weekly-1@example.com"_s)->calendarItemExternalIdentifier() != u"weekly-1@example.com"_s);
    const EventRef odd = createWith(u"../../outside"_s);
    // The UID itself is kept as given; just the file name must not follow it.
    QCOMPARE(odd->calendarItemExternalIdentifier(), u"../../outside"_s);
    QVERIFY(!QFile::exists(m_root + u"/outside.ics"_s));
    // Where the name would lead if it were joined to the calendar folder as it stands: two levels
    // up from personal, beside the calendars folder.
    QVERIFY(!QFile::exists(m_dir->path() + u"/outside.ics"_s));
    QVERIFY(IcsCalendarStore(m_root).event(odd->eventIdentifier()));
}

// Rules that begin long before the queried days, 1 to 3 March 2027, so the store has to jump ahead
// without losing step. Some rows must come out empty: the last day of the month, the second
// Tuesday and the weekends all fall outside the range.
void IcsCalendarStoreTest::skippingAheadGivesTheSameOccurrences_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("rule");
    QTest::newRow("weekly on two days, zoned") << QByteArray("DTSTART;TZID=Europe/Berlin:19800107T090000")
                                               << QByteArray("FREQ=WEEKLY;BYDAY=MO,WE");
    QTest::newRow("monthly last day") << QByteArray("DTSTART:19000131T080000Z") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1");
    QTest::newRow("monthly second Tuesday") << QByteArray("DTSTART;TZID=Europe/Berlin:19000109T140000")
                                            << QByteArray("FREQ=MONTHLY;BYDAY=2TU");
    // 1 March 2027 is 9,921 days after the start, exactly 3,307 steps of three, so the range holds
    // that day alone. A jump by any other number of days would hit the wrong date.
    QTest::newRow("every third day") << QByteArray("DTSTART:20000101T063000Z") << QByteArray("FREQ=DAILY;INTERVAL=3");
    QTest::newRow("every 7 minutes") << QByteArray("DTSTART:20270103T010000Z") << QByteArray("FREQ=MINUTELY;INTERVAL=7");
    // Every other week has to keep its parity. The week of 1 March 2027 is 2,460 weeks after the
    // first, an even number, so Tuesday the 2nd is an occurrence.
    QTest::newRow("every other week, zoned") << QByteArray("DTSTART;TZID=Europe/Berlin:19800108T090000")
                                             << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SA");
    QTest::newRow("five-hourly on weekends") << QByteArray("DTSTART:20260601T000000Z")
                                             << QByteArray("FREQ=HOURLY;INTERVAL=5;BYDAY=SA,SU");
    // The limit is midnight UTC at the start of 2 March, so 08:00 on the 1st is the last
    // occurrence.
    QTest::newRow("daily until") << QByteArray("DTSTART:19900101T080000Z") << QByteArray("FREQ=DAILY;UNTIL=20270302T000000Z");
    // Skipped occurrences still use up the count. 181 days take 4,344 of them before 1 March, and
    // the remaining 56 end at 07:00 on the 3rd.
    QTest::newRow("hourly with a count") << QByteArray("DTSTART:20260901T000000Z") << QByteArray("FREQ=HOURLY;COUNT=4400");
    // The hundredth day is 10 April 1990, so nothing may appear in 2027.
    QTest::newRow("daily count ended") << QByteArray("DTSTART:19900101T000000Z") << QByteArray("FREQ=DAILY;COUNT=100");
}

void IcsCalendarStoreTest::skippingAheadGivesTheSameOccurrences()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, rule);
    const QDateTime from = utc(2027, 3, 1);
    const QDateTime to = utc(2027, 3, 4);
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:far\r\nDTSTAMP:20270101T000000Z\r\n"
        + start + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    writeFile(m_dir->path() + u"/far/cal/far.ics"_s, text);
    IcsCalendarStore store(m_dir->path() + u"/far"_s);
    QList<QDateTime> got;
    for (const EventRef &e : store.events(from, to))
        got.append(e->startDate());
    // Both lists have to be in time order for the comparison, and the iterator below yields its
    // times that way.
    std::sort(got.begin(), got.end());

    // Walking the rule from its start, as a reader without shortcuts would.
    icalcomponent *vcal = icalparser_parse_string(text.constData());
    icalcomponent *vevent = icalcomponent_get_first_component(vcal, ICAL_VEVENT_COMPONENT);
    const icaltimetype dtstart = icalproperty_get_datetime_with_component(
        icalcomponent_get_first_property(vevent, ICAL_DTSTART_PROPERTY), vcal);
    icalrecur_iterator *it = icalrecur_iterator_new(
        icalproperty_get_rrule(icalcomponent_get_first_property(vevent, ICAL_RRULE_PROPERTY)), dtstart);
    QList<QDateTime> expected;
    // A null time marks the end of a rule with a count or a last date. The endless ones are left
    // through the break below, once a start reaches the end of the range.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        // The time carries its own zone, which is needed to turn a Berlin wall-clock time into the
        // right instant.
        const QDateTime s = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone), Qt::UTC);
        if (s >= to)
            break;
        if (s >= from)
            expected.append(s);
    }
    icalrecur_iterator_free(it);
    icalcomponent_free(vcal);
    QCOMPARE(got, expected);
    // A long past is no reason to report a calendar as cut; that is kept for rules that yield too
    // much.
    QVERIFY(store.cutCalendars().isEmpty());
}

void IcsCalendarStoreTest::runawayRulesAreCutAndReported()
{
    const QString root = m_dir->path() + u"/hostile"_s;
    const auto event = [](const QByteArray &uid, const QByteArray &body) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20270101T000000Z\r\n" + body
            + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // Each of these would give 2,678,400 occurrences in January.
    for (int i = 0; i < 6; ++i)
        writeFile(root + u"/hostile/second-%1.ics"_s.arg(i),
                  event("second-" + QByteArray::number(i), "DTSTART:20270101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"));
    QByteArray rules;
    // Every rule gets a minute of its own, so none repeats another: rule 0 is at 00:00, rule 25 at
    // 01:01, and the last, 499, at 19:20.
    for (int i = 0; i < 500; ++i)
        rules += "RRULE:FREQ=DAILY;BYHOUR=" + QByteArray::number(i % 24) + ";BYMINUTE=" + QByteArray::number(i / 24)
            + "\r\n";
    writeFile(root + u"/hostile/many-rules.ics"_s, event("many-rules", "DTSTART:20270101T000000Z\r\n" + rules));
    // An ordinary calendar beside the hostile one, to show that the limits of one do not eat into
    // the other.
    writeFile(root + u"/plain/meeting.ics"_s,
              event("meeting", "DTSTART:20270115T020000Z\r\nDTEND:20270115T030000Z\r\nSUMMARY:Meeting\r\n"));
    writeFile(root + u"/plain/weekly.ics"_s,
              event("weekly", "DTSTART:20270104T020000Z\r\nDTEND:20270104T030000Z\r\nRRULE:FREQ=WEEKLY\r\n"));

    IcsCalendarStore store(root);
    QElapsedTimer timer;
    timer.start();
    const QList<EventRef> month = store.events(utc(2027, 1, 1), utc(2027, 2, 1));
    // A generous limit that still catches a store which walks the rules to their end.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    // One series is cut at 10,000. Six of them would make 60,000, more than the whole query may
    // return, so the second limit below comes into play as well.
    QCOMPARE(withUid(month, u"second-0"_s).size(), 10000);
    // The query as a whole stops at its own cap, whatever is left.
    QVERIFY(month.size() <= 50000 + 10);
    // Only the first rules of an event are read.
    const QList<EventRef> day = store.events(utc(2027, 1, 2), utc(2027, 1, 3));
    // The event's own start is on 1 January, so the four occurrences on the 2nd come from its
    // rules. Reading all 500 would give 500.
    QCOMPARE(withUid(day, u"many-rules"_s).size(), 4);
    // The calendar is listed once although several of its events were cut, and the ordinary one is
    // not listed.
    QCOMPARE(store.cutCalendars(), QStringList{u"hostile"_s});
    // Meetings of well-behaved calendars are never the ones cut.
    QCOMPARE(withUid(month, u"meeting"_s).size(), 1);
    const QList<EventRef> weekly = withUid(store.events(utc(2027, 1, 1), utc(2027, 2, 1)), u"weekly"_s);
    // The Mondays 4, 11, 18 and 25 January.
    QCOMPARE(weekly.size(), 4);
    // One meeting falls on this day, so a second event has to come from the hostile calendar: its
    // rules are cut, not dropped altogether.
    QVERIFY(store.events(utc(2027, 1, 15), utc(2027, 1, 16)).size() > 1);
    QCOMPARE(IcsCalendarStore::cutMessage(u"工作"_s), u"日历“工作”里的重复会议太多，只显示了其中一部分"_s);
}

// Needs no display, but still provides the event loop that the waiting tests rely on.
QTEST_GUILESS_MAIN(IcsCalendarStoreTest)
#include "IcsCalendarStoreTest.moc"
