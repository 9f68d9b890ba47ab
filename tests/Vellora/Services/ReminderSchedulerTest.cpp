/*
 * Tests when meeting reminders fire, when they stay silent and what is remembered across a
 * restart. Most tests build a Rig, put events in its fake store and step time by hand: check()
 * sets the clock and runs one scheduler check, so nothing waits for real time. Shown reminders
 * reach the rig's list through onFire, while alarms already dealt with are kept in the scheduler's
 * fired() and under one preferences key, which some tests read or edit directly. The link tests
 * skip the rig and call a static function on a single event.
 */
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/ReminderScheduler.h"
#include "Support/SettingsStore.h"

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// UTC keeps the expected times and the epoch seconds in reminder ids independent of the machine's
// time zone.
QDateTime at(int hour, int minute, int second = 0, int day = 16)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), Qt::UTC);
}

// A store with one writable calendar, a service over it, preferences in a
// temporary file and a clock the test sets.
struct Rig {
    QTemporaryDir dir;
    FakeCalendarStore store;
    StoreCalendarRef work;
    std::unique_ptr<CalendarService> service;
    std::unique_ptr<SettingsStore> settings;
    QSettings *preferences = nullptr;
    QDateTime now = at(9, 0);
    QList<MeetingReminder> fired;

    Rig()
    {
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        work = store.addCalendar(StoreCalendar{u"w"_s, u"工作"_s, QColor(u"#FF9500"_s), true, u"本机"_s, {}});
        service = std::make_unique<CalendarService>(store);
        settings = std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(dir.filePath(u"prefs.ini"_s), QSettings::IniFormat));
        preferences = &settings->preferences();
    }

    std::unique_ptr<ReminderScheduler> scheduler()
    {
        // Both lambdas capture this rig, so it must outlive the scheduler; the tests declare it
        // first and it is destroyed last. The clock reads now at the moment of the call.
        // Schedulers made in turn share the same settings, which is how a restart is imitated.
        auto s = std::make_unique<ReminderScheduler>(*service, *settings, [this] { return now; });
        s->onFire = [this](const MeetingReminder &r) { fired.append(r); };
        return s;
    }

    EventRef meeting(const QDateTime &start, const QList<EventAlarm> &alarms, int minutes = 60)
    {
        EventFields f;
        f.calendar = work;
        f.title = u"周会"_s;
        f.start = start;
        f.end = start.addSecs(minutes * 60);
        f.alarms = alarms;
        return store.addEvent(f);
    }

    void check(ReminderScheduler &s, const QDateTime &when)
    {
        now = when;
        s.check();
    }
};

} // namespace

class ReminderSchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void timerAndFiringAroundTheAlarm();
    void lateness_data();
    void lateness();
    void absoluteAlarmFiresAtItsDate();
    void movedMeetingIsRemindedAgain();
    void skippedEvents_data();
    void skippedEvents();
    void handledAlarmsSurviveRestartForThreeDays();
    void quietCheckLeavesPreferencesFileAlone();
    void malformedStoredValueIsIgnored();
    void snoozedReminderReturnsOnce();
    void nothingHappensWithoutAccess();
    void reminderCarriesEventDetails();
    void meetingLink_data();
    void meetingLink();
};

void ReminderSchedulerTest::timerAndFiringAroundTheAlarm()
{
    Rig rig;
    rig.meeting(at(10, 0), {EventAlarm::relative(-300)});
    auto scheduler = rig.scheduler();

    // The alarm at 9:55 is 60 s away, too far for the precise timer, so no interval is given.
    rig.check(*scheduler, at(9, 54));
    QVERIFY(rig.fired.isEmpty());
    QCOMPARE(scheduler->preciseInterval(), std::nullopt);

    // Now 20 s remain: 20000 ms plus a 100 ms margin gives 20100, so a timer wakes just past the
    // alarm, not short of it.
    rig.check(*scheduler, at(9, 54, 40));
    QVERIFY(rig.fired.isEmpty());
    QCOMPARE(scheduler->preciseInterval(), std::optional<int>(20100));

    rig.check(*scheduler, at(9, 55));
    QCOMPARE(rig.fired.size(), 1);
    QCOMPARE(rig.fired[0].fireDate, at(9, 55));
    // The id joins event id, start and alarm time in epoch seconds, so moving the meeting makes a
    // new id.
    QCOMPARE(rig.fired[0].id, rig.fired[0].eventID + u"|%1|%2"_s.arg(at(10, 0).toSecsSinceEpoch())
                                                          .arg(at(9, 55).toSecsSinceEpoch()));
    QCOMPARE(scheduler->preciseInterval(), std::nullopt);

    rig.check(*scheduler, at(9, 55, 20));
    rig.check(*scheduler, at(9, 59));
    QCOMPARE(rig.fired.size(), 1);

    // The poll and the store's change both lead to checks once started.
    scheduler->start();
    QVERIFY(scheduler->isPolling());
}

void ReminderSchedulerTest::lateness_data()
{
    QTest::addColumn<int>("alarmMinutes");
    QTest::addColumn<QDateTime>("firstSeen");
    QTest::addColumn<bool>("shown");
    // The meeting starts at 10:00, so a 5-minute alarm is due at 9:55 and 9:57:30 is 150 s late.
    // The next row sits exactly on the 180 s grace, which still counts.
    QTest::newRow("150 s late") << 5 << at(9, 57, 30) << true;
    QTest::newRow("grace exactly") << 5 << at(9, 58) << true;
    // Past the grace, the reminder is still shown because 9:58:30 is before the start. The next
    // row stretches this to 899 s, from an alarm due at 9:40.
    QTest::newRow("210 s late, not started") << 5 << at(9, 58, 30) << true;
    QTest::newRow("899 s late, not started") << 20 << at(9, 54, 59) << true;
    QTest::newRow("420 s late, started") << 5 << at(10, 2) << false;
    // Due at 9:00 and seen at 9:16: the meeting is still 44 minutes off, yet 960 s is too late.
    QTest::newRow("960 s late") << 60 << at(9, 16) << false;
}

void ReminderSchedulerTest::lateness()
{
    QFETCH(int, alarmMinutes);
    QFETCH(QDateTime, firstSeen);
    QFETCH(bool, shown);
    Rig rig;
    rig.meeting(at(10, 0), {EventAlarm::relative(-alarmMinutes * 60)});
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, firstSeen);
    QCOMPARE(rig.fired.size(), shown ? 1 : 0);
    // Passed over or shown, the alarm is handled for good.
    QCOMPARE(scheduler->fired().size(), 1);
    rig.check(*scheduler, firstSeen.addSecs(20));
    QCOMPARE(rig.fired.size(), shown ? 1 : 0);
}

void ReminderSchedulerTest::absoluteAlarmFiresAtItsDate()
{
    Rig rig;
    // The alarms are due at 8:00 and 9:55; the nearer one sets the precise interval, 10 s plus 100
    // ms.
    rig.meeting(at(10, 0), {EventAlarm::absolute(at(8, 0)), EventAlarm::relative(-300)});
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, at(7, 59, 50));
    QVERIFY(rig.fired.isEmpty());
    QCOMPARE(scheduler->preciseInterval(), std::optional<int>(10100));
    rig.check(*scheduler, at(8, 0, 10));
    QCOMPARE(rig.fired.size(), 1);
    QCOMPARE(rig.fired[0].fireDate, at(8, 0));
}

void ReminderSchedulerTest::movedMeetingIsRemindedAgain()
{
    Rig rig;
    const EventRef event = rig.meeting(at(10, 0), {EventAlarm::relative(-300)});
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, at(9, 55));
    QCOMPARE(rig.fired.size(), 1);
    event->setStartDate(at(10, 30));
    event->setEndDate(at(11, 30));
    rig.store.save(event);
    // The alarm is now due at 10:25, so nothing fires yet. The record of the 9:55 firing has the
    // old id and cannot silence the new alarm.
    rig.check(*scheduler, at(10, 0));
    QCOMPARE(rig.fired.size(), 1);
    rig.check(*scheduler, at(10, 25));
    QCOMPARE(rig.fired.size(), 2);
    QCOMPARE(rig.fired[1].start, at(10, 30));
    QVERIFY(rig.fired[1].id != rig.fired[0].id);
}

void ReminderSchedulerTest::skippedEvents_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("all-day") << u"allDay"_s;
    QTest::newRow("finished") << u"finished"_s;
    QTest::newRow("muted calendar") << u"muted"_s;
    QTest::newRow("declined") << u"declined"_s;
    QTest::newRow("no calendar") << u"noCalendar"_s;
}

void ReminderSchedulerTest::skippedEvents()
{
    QFETCH(QString, kind);
    Rig rig;
    EventFields f;
    f.calendar = rig.work;
    f.title = u"评审"_s;
    f.start = at(10, 0);
    f.end = at(11, 0);
    f.alarms = {EventAlarm::relative(-300)};
    QDateTime when = at(9, 55);
    // The event starts at midnight, so an offset of nine hours puts its alarm at 9:00, before the
    // 9:55 check.
    if (kind == u"allDay"_s) {
        f.isAllDay = true;
        f.start = at(0, 0);
        f.end = at(0, 0, 0, 17);
        f.alarms = {EventAlarm::relative(9 * 3600)};
    } else if (kind == u"finished"_s) {
        // Start and end coincide at 10:00 and the alarm is due at 9:59:30. The check is 30 s late,
        // inside the grace, so it is the meeting's end that keeps it silent.
        f.end = at(10, 0);
        f.alarms = {EventAlarm::relative(-30)};
        when = at(10, 0);
    } else if (kind == u"muted"_s) {
        rig.settings->setMutedCalendarIDs({u"x"_s, u"w"_s});
    } else if (kind == u"declined"_s) {
        f.attendees = {EventAttendee{u"别人"_s, u"a@example.com"_s, EventAttendee::Status::Accepted, false},
                       EventAttendee{u"我"_s, u"me@example.com"_s, EventAttendee::Status::Declined, true}};
    } else {
        f.calendar = nullptr;
    }
    rig.store.addEvent(f);
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, when);
    QVERIFY(rig.fired.isEmpty());
    // A skipped event leaves no record, unlike a late alarm in lateness(), which is passed over
    // but still counts as handled.
    QVERIFY(scheduler->fired().isEmpty());
}

void ReminderSchedulerTest::handledAlarmsSurviveRestartForThreeDays()
{
    Rig rig;
    rig.meeting(at(10, 0), {EventAlarm::relative(-300)});
    {
        auto scheduler = rig.scheduler();
        rig.check(*scheduler, at(9, 55));
        QCOMPARE(rig.fired.size(), 1);
    }
    QVariantMap stored = rig.preferences->value(u"firedReminders"_s).toMap();
    QCOMPARE(stored.size(), 1);
    stored.insert(u"old|1|2"_s, at(9, 54, 0, 12)); // four days before
    rig.preferences->setValue(u"firedReminders"_s, stored);

    rig.now = at(9, 56);
    auto restarted = rig.scheduler();
    // Read before any check: loading has already dropped the four-day-old entry and kept the one
    // from 9:55, which then prevents a repeat at 9:56.
    QCOMPARE(restarted->fired().size(), 1);
    rig.check(*restarted, at(9, 56));
    QCOMPARE(rig.fired.size(), 1);
    QCOMPARE(rig.preferences->value(u"firedReminders"_s).toMap().size(), 1);

    // Three days later the entry is dropped at the next save.
    rig.check(*restarted, at(9, 56, 0, 19));
    // The entry dates from 9:55 on the 16th, so at 9:56 on the 19th it is three days and one
    // minute old.
    QVERIFY(rig.preferences->value(u"firedReminders"_s).toMap().isEmpty());
}

void ReminderSchedulerTest::quietCheckLeavesPreferencesFileAlone()
{
    // The poll runs every 20 s all day; one that finds nothing new must not
    // rewrite the preferences file each time.
    Rig rig;
    rig.meeting(at(10, 0), {EventAlarm::relative(-300)});
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, at(9, 55));
    // Pending changes go to disk first. Once the file is removed, the next sync() brings it back
    // only if the quiet check has set something.
    rig.preferences->sync();
    const QString file = rig.preferences->fileName();
    QVERIFY(QFile::remove(file));
    rig.check(*scheduler, at(9, 55, 20));
    rig.preferences->sync();
    QVERIFY(!QFile::exists(file));
    // Something new is written.
    rig.meeting(at(10, 1), {EventAlarm::relative(-300)});
    // The second alarm is due at 9:56, so it fires 30 s late. Both entries sit in one map under
    // one key, so this write restores the earlier one too.
    rig.check(*scheduler, at(9, 56, 30));
    rig.preferences->sync();
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(u"firedReminders"_s).toMap().size(), 2);
}

void ReminderSchedulerTest::malformedStoredValueIsIgnored()
{
    Rig rig;
    QVariantMap wrong;
    wrong.insert(u"k"_s, u"not a date"_s);
    rig.preferences->setValue(u"firedReminders"_s, wrong);
    QVERIFY(rig.scheduler()->fired().isEmpty());
    rig.preferences->setValue(u"firedReminders"_s, u"junk"_s);
    auto scheduler = rig.scheduler();
    QVERIFY(scheduler->fired().isEmpty());
    rig.check(*scheduler, at(9, 0));
    // There are no events, yet by the end of this check the junk string has given way to a proper
    // map.
    QCOMPARE(rig.preferences->value(u"firedReminders"_s).typeId(), QMetaType::QVariantMap);
}

void ReminderSchedulerTest::snoozedReminderReturnsOnce()
{
    Rig rig;
    rig.meeting(at(10, 0), {EventAlarm::relative(-300)});
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, at(9, 55));
    QCOMPARE(rig.fired.size(), 1);
    // A copy, because the list grows when the snooze fires, and an append may move its elements
    // and leave a reference dangling.
    const MeetingReminder reminder = rig.fired[0];
    // Five minutes count from the rig's clock, 9:55, so the reminder is due again at 10:00,
    // although its alarm is already recorded as handled.
    scheduler->snooze(reminder, 5);
    QCOMPARE(rig.fired.size(), 1);
    rig.check(*scheduler, at(9, 59, 40));
    QCOMPARE(scheduler->preciseInterval(), std::optional<int>(20100));
    rig.check(*scheduler, at(10, 0));
    QCOMPARE(rig.fired.size(), 2);
    QCOMPARE(rig.fired[1], reminder);
    rig.check(*scheduler, at(10, 0, 20));
    QCOMPARE(rig.fired.size(), 2);
}

void ReminderSchedulerTest::nothingHappensWithoutAccess()
{
    Rig rig;
    rig.store.status = CalendarStore::AuthorizationStatus::Denied;
    rig.service->refreshStatus();
    rig.meeting(at(10, 0), {EventAlarm::relative(-300)});
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, at(9, 55));
    QVERIFY(rig.fired.isEmpty());
    // A record stored while access is denied would mark the alarm as handled and silence it once
    // access is granted.
    QVERIFY(!rig.preferences->contains(u"firedReminders"_s));

    // Access granted later: the alarm is still within grace.
    rig.store.status = CalendarStore::AuthorizationStatus::FullAccess;
    rig.service->refreshStatus();
    rig.check(*scheduler, at(9, 57));
    QCOMPARE(rig.fired.size(), 1);
}

void ReminderSchedulerTest::reminderCarriesEventDetails()
{
    Rig rig;
    // The invalid colour, and below an event without a title, bring out the fallbacks:
    // systemBlue() and 会议.
    const StoreCalendarRef plain = rig.store.addCalendar(StoreCalendar{u"p"_s, u"个人"_s, QColor(), true, u"本机"_s, {}});
    EventFields f;
    f.calendar = plain;
    f.start = at(10, 0);
    f.end = at(10, 30);
    f.location = u"腾讯会议 https://meeting.tencent.com/dm/abc"_s;
    f.alarms = {EventAlarm::relative(-600)};
    rig.store.addEvent(f);
    auto scheduler = rig.scheduler();
    rig.check(*scheduler, at(9, 50));
    QCOMPARE(rig.fired.size(), 1);
    const MeetingReminder &r = rig.fired[0];
    QCOMPARE(r.title, u"会议"_s);
    QCOMPARE(r.calendarTitle, u"个人"_s);
    QCOMPARE(r.calendarColor, systemBlue());
    QCOMPARE(r.end, at(10, 30));
    QCOMPARE(r.location, f.location);
    QCOMPARE(r.meetingURL, std::optional<QUrl>(QUrl(u"https://meeting.tencent.com/dm/abc"_s)));
}

void ReminderSchedulerTest::meetingLink_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("url field wins") << u"https://example.com/room"_s << QString() << u"https://zoom.us/j/1"_s
                                    << u"https://example.com/room"_s;
    // The agenda link comes first but is not on a meeting host, so the link in the notes wins. The
    // full-width comma after pwd=x ends the link.
    QTest::newRow("meeting host beats first link")
        << QString() << u"见 https://example.com/agenda。"_s << u"入会：https://example.zoom.us/j/99?pwd=x，谢谢"_s
        << u"https://example.zoom.us/j/99?pwd=x"_s;
    QTest::newRow("first link otherwise") << QString() << QString() << u"资料 www.example.org/a, 以及 https://b.example"_s
                                          << u"http://www.example.org/a"_s;
    QTest::newRow("other scheme in url field ignored")
        << u"javascript:alert(1)"_s << QString() << u"https://meet.google.com/abc-defg-hij"_s
        << u"https://meet.google.com/abc-defg-hij"_s;
    QTest::newRow("other schemes in text ignored") << QString() << u"ftp://files.example.com/x"_s
                                                   << u"mailto:a@example.com tel:123"_s << QString();
    QTest::newRow("no text") << QString() << QString() << QString() << QString();
}

void ReminderSchedulerTest::meetingLink()
{
    QFETCH(QString, url);
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(QString, expected);
    FakeCalendarStore store;
    EventRef event = store.newEvent();
    if (!url.isEmpty())
        event->setURL(QUrl(url));
    if (!location.isNull())
        event->setLocation(location);
    if (!notes.isNull())
        event->setNotes(notes);
    const std::optional<QUrl> found = ReminderScheduler::findMeetingURL(*event);
    // Finding no link is compared as an empty string, matching QString() in the expected column.
    QCOMPARE(found ? found->toString() : QString(), expected);
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in a
// header.
QTEST_GUILESS_MAIN(ReminderSchedulerTest)
#include "ReminderSchedulerTest.moc"
