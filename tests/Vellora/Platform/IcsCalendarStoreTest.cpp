#include <QDir>
#include <QDirIterator>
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

QDateTime shanghai(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Asia/Shanghai")).toUTC();
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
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
    int count = icalcomponent_count_properties(comp, ICAL_XLICERROR_PROPERTY);
    for (icalcomponent *c = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT))
        count += parseErrors(c);
    return count;
}

QList<EventRef> withUid(const QList<EventRef> &events, const QString &uid)
{
    QList<EventRef> out;
    for (const EventRef &e : events) {
        if (e->calendarItemExternalIdentifier() == uid)
            out.append(e);
    }
    return out;
}

} // namespace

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
    void removingOneOccurrenceAddsExclusion();
    void removingSingleEventDeletesItsFile();
    void readOnlyCalendarRefusesWrites();
    void resetDropsUnsavedEdits();
    void malformedFilesAreSkipped();
    void outsideEditsAreAnnounced();
    void firstRequestCreatesRootWithOneCalendar();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void IcsCalendarStoreTest::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

void IcsCalendarStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + u"/calendars"_s;
    const QString fixtures = QFINDTESTDATA("fixtures/calendars");
    QVERIFY(!fixtures.isEmpty());
    copyTree(fixtures, m_root);
}

void IcsCalendarStoreTest::readsCalendarFolders()
{
    IcsCalendarStore store(m_root);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::FullAccess);
    const QList<StoreCalendarRef> calendars = store.calendars();
    QCOMPARE(calendars.size(), 3);
    QCOMPARE(calendars[0]->id, u"holidays"_s);
    QCOMPARE(calendars[0]->title, u"节假日"_s);
    QVERIFY(!calendars[0]->allowsContentModifications);
    QCOMPARE(calendars[0]->color, QColor(0x34, 0xC7, 0x59, 0xFF));
    QCOMPARE(calendars[1]->title, u"个人"_s);
    QVERIFY(!calendars[1]->color.isValid());
    QVERIFY(calendars[1]->allowsContentModifications);
    QCOMPARE(calendars[2]->title, u"工作"_s);
    QCOMPARE(calendars[2]->color, QColor(u"#FF2D55"_s));
    QCOMPARE(calendars[2]->userAddresses, (QStringList{u"me@example.com"_s, u"me@work.example"_s}));
    QCOMPARE(store.defaultCalendarForNewEvents()->id, u"personal"_s);
}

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
    QCOMPARE(starts, expected);
    const EventRef moved = series[2];
    QCOMPARE(moved->title(), std::optional<QString>(u"周会（改期）"_s));
    QCOMPARE(moved->endDate(), shanghai(2026, 12, 29, 15));
    QVERIFY(moved->isDetached());
    QCOMPARE(moved->occurrenceDate(), std::optional<QDateTime>(shanghai(2026, 12, 28, 10)));
    for (const EventRef &e : series) {
        QVERIFY(e->hasRecurrenceRules());
        QCOMPARE(e->eventIdentifier(), u"work/weekly-1@example.com"_s);
        QCOMPARE(e->startDate().secsTo(e->endDate()), 3600);
    }
    // A range that only touches the moved occurrence's new day.
    QCOMPARE(withUid(store.events(shanghai(2026, 12, 29), shanghai(2026, 12, 30)), u"weekly-1@example.com"_s).size(), 1);
    QCOMPARE(withUid(store.events(shanghai(2026, 12, 28), shanghai(2026, 12, 29)), u"weekly-1@example.com"_s).size(), 0);
    // The store's lookup by identifier gives the first occurrence.
    QCOMPARE(store.event(u"work/weekly-1@example.com"_s)->startDate(), shanghai(2026, 12, 7, 10));
    QCOMPARE(store.calendarItems(u"weekly-1@example.com"_s).size(), 1);
    QVERIFY(!store.event(u"personal/weekly-1@example.com"_s));
}

void IcsCalendarStoreTest::readsAllDayZonedAndFloatingTimes()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> events = store.events(utc(2026, 12, 15), utc(2027, 1, 2));
    const EventRef allDay = withUid(events, u"allday-1@example.com"_s).value(0);
    QVERIFY(allDay);
    QVERIFY(allDay->isAllDay());
    QCOMPARE(allDay->startDate(), shanghai(2026, 12, 18));
    QCOMPARE(allDay->endDate(), shanghai(2026, 12, 20));
    const EventRef holiday = withUid(events, u"holiday-1@example.com"_s).value(0);
    QVERIFY(holiday);
    QCOMPARE(holiday->endDate(), shanghai(2027, 1, 2)); // one day without DTEND

    const EventRef newYork = withUid(events, u"newyork-1@example.com"_s).value(0);
    QVERIFY(newYork);
    QCOMPARE(newYork->startDate(), utc(2026, 12, 17, 14)); // 09:00 EST
    const EventRef floating = withUid(events, u"floating-1@example.com"_s).value(0);
    QVERIFY(floating);
    QCOMPARE(floating->startDate(), shanghai(2026, 12, 17, 9));
    QCOMPARE(floating->endDate(), shanghai(2026, 12, 17, 9, 30));
    QVERIFY(!floating->title());
}

void IcsCalendarStoreTest::readsAlarmsAndAttendees()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> events = store.events(utc(2026, 12, 1), utc(2027, 1, 1));
    const EventRef weekly = withUid(events, u"weekly-1@example.com"_s).value(0);
    QCOMPARE(weekly->alarms(), QList<EventAlarm>{EventAlarm::relative(-900)});
    const EventRef newYork = withUid(events, u"newyork-1@example.com"_s).value(0);
    const QList<EventAlarm> expected = {EventAlarm::absolute(utc(2026, 12, 17, 13, 30)),
                                        EventAlarm::relative(-300, EventAlarm::Related::End)};
    QCOMPARE(newYork->alarms(), expected);
    QCOMPARE(newYork->alarms()[1].due(newYork->startDate(), newYork->endDate()), utc(2026, 12, 17, 14, 55));

    const EventRef declined = withUid(events, u"declined-1@example.com"_s).value(0);
    QCOMPARE(declined->attendees().size(), 3);
    QCOMPARE(declined->attendees()[0].name, std::optional<QString>(u"王芳"_s));
    QVERIFY(!declined->attendees()[0].isCurrentUser);
    QCOMPARE(declined->attendees()[2].status, EventAttendee::Status::Pending);
    QVERIFY(declined->attendees()[1].isCurrentUser);
    QVERIFY(declined->declinedByCurrentUser());
    QVERIFY(!weekly->declinedByCurrentUser());
}

void IcsCalendarStoreTest::createdEventReadsBackAndFilesStayValid()
{
    IcsCalendarStore store(m_root);
    EventRef event = store.newEvent();
    event->setCalendar(store.calendar(u"personal"_s));
    event->setTitle(u"产品评审, 第二轮; \"A\""_s);
    event->setStartDate(shanghai(2026, 12, 20, 15));
    event->setEndDate(shanghai(2026, 12, 20, 16));
    event->setLocation(u"A座 302"_s);
    event->setNotes(u"第一行\n第二行"_s);
    event->setURL(QUrl(u"https://meet.example.com/abc?x=1"_s));
    event->setAlarms({EventAlarm::relative(-300), EventAlarm::absolute(shanghai(2026, 12, 20, 9))});
    store.save(event);
    QVERIFY(!event->eventIdentifier().isEmpty());
    QVERIFY(!event->hasChanges());

    IcsCalendarStore reread(m_root);
    const EventRef back = reread.event(event->eventIdentifier());
    QVERIFY(back);
    QCOMPARE(back->fields(), event->fields());

    // Every file the store wrote or left is valid iCalendar to libical.
    QDirIterator it(m_root, {u"*.ics"_s}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        icalcomponent *comp = icalparser_parse_string(readFile(path).constData());
        QVERIFY2(comp, qPrintable(path));
        QCOMPARE(parseErrors(comp), 0);
        icalcomponent_free(comp);
        ++files;
    }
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
    QVERIFY(!text.contains("DTSTAMP:20261201T000000Z"));
    // Untouched times keep their form.
    QVERIFY(text.contains("DTSTART:20261216T020000Z"));

    IcsCalendarStore reread(m_root);
    const EventRef back = reread.event(plain->eventIdentifier());
    QCOMPARE(back->title(), std::optional<QString>(u"看牙医"_s));
    QCOMPARE(back->alarms(), QList<EventAlarm>{EventAlarm::relative(0)});
}

void IcsCalendarStoreTest::savingOneOccurrenceWritesOverride()
{
    IcsCalendarStore store(m_root);
    const EventRef second = withUid(store.events(shanghai(2026, 12, 14), shanghai(2026, 12, 15)),
                                    u"weekly-1@example.com"_s).value(0);
    QVERIFY(second);
    second->setStartDate(shanghai(2026, 12, 14, 10, 30));
    second->setEndDate(shanghai(2026, 12, 14, 11, 30));
    second->setAlarms({});
    store.save(second);
    QVERIFY(second->isDetached());

    const QByteArray text = readFile(m_root + u"/work/weekly.ics"_s);
    QVERIFY(text.contains("RECURRENCE-ID;TZID=Asia/Shanghai:20261214T100000"));
    QVERIFY(text.contains("DTSTART;TZID=Asia/Shanghai:20261214T103000"));
    QVERIFY(text.contains("X-FOO;X-PARAM=1:keep me"));
    QVERIFY(text.contains("X-ALARM-EXTRA:yes")); // the series keeps its alarm

    IcsCalendarStore reread(m_root);
    const QList<EventRef> series = withUid(reread.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    QCOMPARE(series.size(), 7);
    QCOMPARE(series[1]->startDate(), shanghai(2026, 12, 14, 10, 30));
    QVERIFY(series[1]->alarms().isEmpty());
    QCOMPARE(series[0]->alarms().size(), 1);
    QCOMPARE(series[3]->startDate(), shanghai(2027, 1, 4, 10));
}

void IcsCalendarStoreTest::removingOneOccurrenceAddsExclusion()
{
    IcsCalendarStore store(m_root);
    const QList<EventRef> before = withUid(store.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    store.remove(before[3]);      // 4 Jan
    store.remove(before[2]);      // the moved occurrence
    const QList<EventRef> after = withUid(store.events(utc(2026, 12, 1), utc(2027, 2, 1)), u"weekly-1@example.com"_s);
    QCOMPARE(after.size(), 5);
    for (const EventRef &e : after) {
        QVERIFY(e->startDate() != shanghai(2027, 1, 4, 10));
        QVERIFY(e->startDate() != shanghai(2026, 12, 29, 14));
    }
    const QByteArray text = readFile(m_root + u"/work/weekly.ics"_s);
    QVERIFY(text.contains("EXDATE;TZID=Asia/Shanghai:20270104T100000"));
    QVERIFY(!text.contains("RECURRENCE-ID"));
}

void IcsCalendarStoreTest::removingSingleEventDeletesItsFile()
{
    IcsCalendarStore store(m_root);
    store.remove(store.event(u"personal/plain-1@example.com"_s));
    QVERIFY(!QFile::exists(m_root + u"/personal/plain.ics"_s));
    QVERIFY(!store.event(u"personal/plain-1@example.com"_s));
    QVERIFY_THROWS_EXCEPTION(CalendarStoreError, store.remove(store.newEvent()));
}

void IcsCalendarStoreTest::readOnlyCalendarRefusesWrites()
{
    IcsCalendarStore store(m_root);
    const QByteArray before = readFile(m_root + u"/holidays/holiday.ics"_s);
    const EventRef holiday = store.event(u"holidays/holiday-1@example.com"_s);
    holiday->setTitle(u"改名"_s);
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
    QCOMPARE(readFile(m_root + u"/holidays/holiday.ics"_s), before);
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
    put(u"garbage.ics"_s, "\x01\xff not a calendar\nBEGIN:VEVENT\n");
    put(u"nostart.ics"_s, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:nostart\nSUMMARY:x\nEND:VEVENT\nEND:VCALENDAR\n");
    put(u"badrule.ics"_s, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:badrule\nDTSTART:20261216T010000Z\n"
                          "DTEND:20261216T003000Z\nRRULE:FREQ=WEEKLY;INTERVAL=0;BYDAY=XX\n"
                          "BEGIN:VALARM\nTRIGGER:nonsense\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n");
    put(u"secondly.ics"_s, "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:secondly\nDTSTART:20261216T010000Z\n"
                           "RRULE:FREQ=SECONDLY\nEND:VEVENT\nEND:VCALENDAR\n");
    IcsCalendarStore store(m_root);
    const QList<EventRef> events = store.events(utc(2026, 12, 16), utc(2026, 12, 17));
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
        QFile out(m_root + u"/personal/plain.ics"_s);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    QVERIFY(spy.wait(3000));
    QCOMPARE(store.event(u"personal/plain-1@example.com"_s)->title(), std::optional<QString>(u"洗牙"_s));

    spy.clear();
    QDir(m_root).mkdir(u"team"_s);
    QVERIFY(spy.wait(3000));
    QCOMPARE(store.calendars().size(), 4);
}

void IcsCalendarStoreTest::firstRequestCreatesRootWithOneCalendar()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path() + u"/fresh"_s));
    const QString root = m_dir->path() + u"/fresh/Vellora/calendars"_s;
    QCOMPARE(IcsCalendarStore::defaultRootPath(), root);
    IcsCalendarStore store;
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::NotDetermined);
    QVERIFY(store.calendars().isEmpty());
    bool answered = false;
    bool granted = false;
    store.requestFullAccess([&](bool ok, std::optional<QString>) {
        answered = true;
        granted = ok;
    });
    QTRY_VERIFY(answered);
    QVERIFY(granted);
    QCOMPARE(store.authorizationStatus(), CalendarStore::AuthorizationStatus::FullAccess);
    const QList<StoreCalendarRef> calendars = store.calendars();
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(calendars[0]->title, u"日历"_s);
    QVERIFY(calendars[0]->allowsContentModifications);
}

QTEST_GUILESS_MAIN(IcsCalendarStoreTest)
#include "IcsCalendarStoreTest.moc"
