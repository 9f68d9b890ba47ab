/*
 * Checks the service that stands between meeting plans and a calendar store, using an in-memory
 * store whose access status and errors the tests set. A test fills the store, builds a
 * CalendarService over it, calls the service and reads the effect back from both. The revision
 * number links the tests: it grows by one when a write or a store change takes effect, and stays
 * put when a call fails or matches nothing. With full access set beforehand the service can be
 * used as soon as it is built; otherwise access has to be requested first.
 */
#include <QSignalSpy>
#include <QTest>

#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"

// Makes the optional usable as a test data column. The macro has to stand outside any namespace
// and before the first addColumn or QFETCH of this type.
Q_DECLARE_METATYPE(std::optional<int>)

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A UTC time in December 2026, so the tests do not depend on the zone of the machine.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

// With writable set to false the calendar is neither listed, found by id nor offered as a default,
// but its events can still be read.
StoreCalendar calendar(const QString &id, const QString &title, const QString &source, bool writable = true,
                       QColor color = QColor(u"#FF9500"_s))
{
    return StoreCalendar{id, title, color, writable, source, {}};
}

// The end is derived from the start, one hour later unless told otherwise.
EventFields fields(const StoreCalendarRef &calendar, const QString &title, const QDateTime &start, int minutes = 60)
{
    EventFields f;
    f.calendar = calendar;
    f.title = title;
    f.start = start;
    f.end = start.addSecs(minutes * 60);
    return f;
}

// Fills in the alarm, the place and the notes, so a test can take them away and see them cleared.
// The calendar id is not checked here, which lets tests name one that does not exist.
MeetingPlan plan(const QString &calendarID)
{
    return MeetingPlan{u"周会"_s, at(17, 2), at(17, 3), calendarID, 5, u"A座"_s, u"带电脑"_s};
}

} // namespace

class CalendarServiceTest : public QObject {
    Q_OBJECT
private slots:
    void accessStatesAndWritableCalendarsInOrder();
    void refusedAccess();
    void createWithUnknownCalendarFailsAndWritesNothing();
    void createFillsEventFromPlan_data();
    void createFillsEventFromPlan();
    void updateKeepsAlarmsWhenAsked();
    void storeErrorsPassUnchangedAndKeepRevision();
    void deleteByIdentifier();
    void eventsSortedStably();
    void defaultCalendarFallsThrough();
    void storeChangeReloads();
};

void CalendarServiceTest::accessStatesAndWritableCalendarsInOrder()
{
    FakeCalendarStore store;
    store.addCalendar(calendar(u"w2"_s, u"项目"_s, u"B 账户"_s));
    store.addCalendar(calendar(u"ro"_s, u"节假日"_s, u"A 账户"_s, false));
    store.addCalendar(calendar(u"w1"_s, u"工作"_s, u"B 账户"_s));
    store.addCalendar(calendar(u"a"_s, u"家庭"_s, u"A 账户"_s, true, QColor()));
    CalendarService service(store);
    // Before the user has been asked, access is neither granted nor denied, and queries answer
    // with nothing instead of failing.
    QVERIFY(!service.authorized());
    QVERIFY(!service.denied());
    QVERIFY(service.calendars().isEmpty());
    QCOMPARE(service.revision(), 0);
    QVERIFY(service.events(at(1, 0), at(31, 0)).isEmpty());
    QVERIFY(!service.defaultCalendar(QString()));

    bool granted = false;
    // The answer may come later through the event loop, so the flag is waited for and not read at
    // once.
    service.requestAccess([&](bool ok) { granted = ok; });
    QTRY_VERIFY(granted);
    QVERIFY(service.authorized());
    QVERIFY(!service.denied());
    QVERIFY(service.revision() > 0);
    // Account A comes before B, and within B the calendar added last comes first, so the order is
    // not that of adding. The read-only calendar is left out.
    QCOMPARE(service.calendarNames(), (QStringList{u"家庭"_s, u"工作"_s, u"项目"_s}));
    // A calendar without a colour gets the system blue.
    QCOMPARE(service.calendars()[0].color, systemBlue());
    QCOMPARE(service.calendars()[0].source, u"A 账户"_s);
    QCOMPARE(service.calendar(u"w1"_s)->title, u"工作"_s);
    QVERIFY(!service.calendar(u"ro"_s));
}

void CalendarServiceTest::refusedAccess()
{
    FakeCalendarStore store;
    store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    store.statusAfterRequest = CalendarStore::AuthorizationStatus::Denied;
    CalendarService service(store);
    // An optional tells "no answer yet" from "the answer is no", which a plain bool starting at
    // false could not.
    std::optional<bool> answer;
    service.requestAccess([&](bool ok) { answer = ok; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!*answer);
    QVERIFY(service.denied());
    QVERIFY(!service.authorized());
    QVERIFY(service.calendars().isEmpty());
    // A refusal loads nothing, so the revision stays where it started.
    QCOMPARE(service.revision(), 0);
    QVERIFY(!service.systemDefaultCalendarID());

    // A request that fails counts as refused for this call.
    FakeCalendarStore failing;
    failing.requestError = u"出错了"_s;
    CalendarService second(failing);
    // Without this the wait below would pass on the refusal left from the first service.
    answer.reset();
    second.requestAccess([&](bool ok) { answer = ok; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!*answer);
}

void CalendarServiceTest::createWithUnknownCalendarFailsAndWritesNothing()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    CalendarService service(store);
    const qint64 revision = service.revision();
    // The handler reads the domain, code and message, which a check of the exception's type alone
    // would miss. QFAIL ends the test if create() returns normally.
    try {
        service.create(plan(u"missing"_s));
        QFAIL("created an event in an unknown calendar");
    } catch (const CalendarStoreError &error) {
        QCOMPARE(error.domain(), u"Lorimel"_s);
        QCOMPARE(error.code(), 1);
        QCOMPARE(error.message(), u"找不到目标日历"_s);
    }
    // An unknown id must not fall back to some other calendar, so no event may appear anywhere in
    // the store.
    QCOMPARE(store.eventCount(), 0);
    QCOMPARE(service.revision(), revision);
}

// Minutes before the start become seconds with a minus sign: 5 gives -5 * 60 = -300. Zero minutes
// is a real alarm at the start and differs from no alarm, so the value must be tested for
// presence, not for being non-zero.
void CalendarServiceTest::createFillsEventFromPlan_data()
{
    QTest::addColumn<std::optional<int>>("minutes");
    QTest::addColumn<QList<EventAlarm>>("alarms");
    QTest::newRow("no alarm") << std::optional<int>() << QList<EventAlarm>{};
    QTest::newRow("5 minutes") << std::optional<int>(5) << QList<EventAlarm>{EventAlarm::relative(-300)};
    QTest::newRow("at start") << std::optional<int>(0) << QList<EventAlarm>{EventAlarm::relative(0)};
}

void CalendarServiceTest::createFillsEventFromPlan()
{
    QFETCH(std::optional<int>, minutes);
    QFETCH(QList<EventAlarm>, alarms);
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    const StoreCalendarRef work = store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    CalendarService service(store);
    const qint64 revision = service.revision();
    MeetingPlan p = plan(u"w"_s);
    p.alarmMinutesBefore = minutes;
    const EventRef created = service.create(p);
    QCOMPARE(service.revision(), revision + 1);
    QCOMPARE(created->alarms(), alarms);
    QCOMPARE(created->title(), std::optional<QString>(u"周会"_s));
    QCOMPARE(created->startDate(), at(17, 2));
    QCOMPARE(created->calendar()->id, u"w"_s);
    QVERIFY(!created->eventIdentifier().isEmpty());

    // A plan without alarm, location or notes clears them on an event that
    // had them.
    MeetingPlan bare = p;
    bare.alarmMinutesBefore.reset();
    bare.location.reset();
    bare.notes.reset();
    const EventRef stored = store.event(created->eventIdentifier());
    // Gives the event two alarms first, so that the empty list afterwards proves update() removed
    // them. The false in the next call means that the event's own alarms are not kept.
    stored->setAlarms({EventAlarm::relative(-600), EventAlarm::relative(-60)});
    service.update(stored, bare, false);
    const EventRef back = store.event(created->eventIdentifier());
    QVERIFY(back->alarms().isEmpty());
    QVERIFY(!back->location());
    QVERIFY(!back->notes());
}

// With true as the last argument, update() leaves the alarms of the event alone and ignores the 30
// minutes in the plan, while the title still comes from the plan.
void CalendarServiceTest::updateKeepsAlarmsWhenAsked()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    const StoreCalendarRef work = store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    EventFields f = fields(work, u"评审"_s, at(18, 6));
    // A plan holds at most one number of minutes, so this pair, one alarm of it at a fixed time,
    // could not be rebuilt from a plan if update() replaced it.
    f.alarms = {EventAlarm::relative(-900), EventAlarm::absolute(at(18, 1))};
    const EventRef event = store.addEvent(f);
    CalendarService service(store);
    MeetingPlan p = plan(u"w"_s);
    p.alarmMinutesBefore = 30;
    service.update(event, p, true);
    QCOMPARE(store.event(event->eventIdentifier())->alarms(), f.alarms);
    QCOMPARE(store.event(event->eventIdentifier())->title(), std::optional<QString>(u"周会"_s));

    // An unknown calendar leaves the event alone.
    const int saves = store.saves;
    // create() throws for an unknown calendar, but update() returns quietly, so the store's count
    // of saves is what shows that nothing was written.
    service.update(event, plan(u"missing"_s), false);
    QCOMPARE(store.saves, saves);
}

void CalendarServiceTest::storeErrorsPassUnchangedAndKeepRevision()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    const StoreCalendarRef work = store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    const EventRef event = store.addEvent(fields(work, u"评审"_s, at(18, 6)));
    CalendarService service(store);
    const qint64 revision = service.revision();
    store.failNextWrite = CalendarStoreError(u"Store"_s, 7, u"磁盘已满"_s);
    event->setTitle(u"新名字"_s);
    try {
        service.save(event);
        QFAIL("a refused save succeeded");
    } catch (const CalendarStoreError &error) {
        // These are the store's own values; the service must not wrap them in its own domain, or
        // the user would lose the real cause.
        QCOMPARE(error.domain(), u"Store"_s);
        QCOMPARE(error.code(), 7);
        QCOMPARE(error.message(), u"磁盘已满"_s);
    }
    QCOMPARE(service.revision(), revision);
    // The error is set again because the delete is a second write of its own.
    store.failNextWrite = CalendarStoreError(u"Store"_s, 8, u"不行"_s);
    QVERIFY_THROWS_EXCEPTION(CalendarStoreError, service.deleteEvent(event));
    QCOMPARE(service.revision(), revision);
    QCOMPARE(store.eventCount(), 1);
}

void CalendarServiceTest::deleteByIdentifier()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    const StoreCalendarRef work = store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    const EventRef event = store.addEvent(fields(work, u"评审"_s, at(18, 6)));
    CalendarService service(store);
    const qint64 revision = service.revision();
    // An id that matches nothing is ignored: no exception, and no new revision to make views
    // reload.
    service.deleteEvent(u"w/unknown"_s);
    QCOMPARE(service.revision(), revision);
    service.deleteEvent(event->eventIdentifier());
    QCOMPARE(service.revision(), revision + 1);
    QCOMPARE(store.eventCount(), 0);
}

void CalendarServiceTest::eventsSortedStably()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    const StoreCalendarRef work = store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    const StoreCalendarRef ro = store.addCalendar(calendar(u"r"_s, u"订阅"_s, u"A"_s, false));
    store.addEvent(fields(work, u"晚"_s, at(18, 9)));
    store.addEvent(fields(work, u"同时一"_s, at(18, 6)));
    store.addEvent(fields(ro, u"只读"_s, at(18, 3)));
    store.addEvent(fields(work, u"同时二"_s, at(18, 6)));
    store.addEvent(fields(work, u"范围外"_s, at(25, 6)));
    CalendarService service(store);
    QStringList titles;
    for (const EventRef &e : service.events(at(18, 0), at(19, 0)))
        titles.append(*e->title());
    // Sorted by start: 3:00, 6:00, 6:00, 9:00. The two events at 6:00 keep the order in which they
    // were added, so a list on screen does not jump between reloads. The event on the 25th lies
    // outside the range, and the one in the read-only calendar is included.
    QCOMPARE(titles, (QStringList{u"只读"_s, u"同时一"_s, u"同时二"_s, u"晚"_s}));
}

// The choice goes from the wanted id, if it is listed, to the system default, if it is writable,
// to the first listed calendar. So "gone" gives b, and once the default is read-only the answer is
// a, which is listed first although b was added first.
void CalendarServiceTest::defaultCalendarFallsThrough()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    store.addCalendar(calendar(u"b"_s, u"B"_s, u"A"_s));
    store.addCalendar(calendar(u"a"_s, u"A"_s, u"A"_s));
    store.addCalendar(calendar(u"ro"_s, u"R"_s, u"A"_s, false));
    store.defaultCalendarId = u"b"_s;
    CalendarService service(store);
    QCOMPARE(service.defaultCalendar(QString())->id, u"b"_s);
    QCOMPARE(service.defaultCalendar(u"a"_s)->id, u"a"_s);
    QCOMPARE(service.defaultCalendar(u"gone"_s)->id, u"b"_s);
    // A read-only system default is not offered; the first listed one is.
    store.defaultCalendarId = u"ro"_s;
    // The new default counts without a change signal from the store, so the service must not hold
    // on to the id it saw earlier.
    QVERIFY(!service.systemDefaultCalendarID());
    QCOMPARE(service.defaultCalendar(QString())->id, u"a"_s);

    QVERIFY(!service.match(u"不存在"_s));
    QCOMPARE(service.match(u"b"_s)->id, u"b"_s);
}

void CalendarServiceTest::storeChangeReloads()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    CalendarService service(store);
    QVERIFY(service.calendars().isEmpty());
    const qint64 revision = service.revision();
    // Connected after the service is built, so only the change below is counted.
    QSignalSpy spy(&service, &CalendarService::revisionChanged);
    store.addCalendar(calendar(u"w"_s, u"工作"_s, u"A"_s));
    // Adding the calendar and announcing it make one revision and one signal together. The checks
    // follow without a wait, so the reload must be finished when this call returns.
    store.emitChanged();
    QCOMPARE(service.calendarNames(), QStringList{u"工作"_s});
    QCOMPARE(service.revision(), revision + 1);
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(CalendarServiceTest)
#include "CalendarServiceTest.moc"
