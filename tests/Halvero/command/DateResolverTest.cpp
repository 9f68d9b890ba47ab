/*
 * Checks how spoken days, times and ranges become instants, with every case given an explicit now
 * so that no result depends on the clock. A resolver takes its zone from a calendar built on the
 * host zone, so setZone has to run before at() or resolver() is used. The tables work in Shanghai,
 * which has no clock changes in the years used, and state their expectations as wall times. The
 * last two tests switch to other zones and state theirs in UTC, so that an offset error cannot
 * cancel out on both sides.
 */
#include <QTest>

#include "command/DateResolver.h"
#include "TestPrinting.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

// These types travel through test data columns as QVariant values.
Q_DECLARE_METATYPE(std::optional<halvero::DaySpec>)
Q_DECLARE_METATYPE(std::optional<halvero::TimeSpec>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The resolver reads the host zone the way a user changes it: through TZ.
void setZone(const char *zone)
{
    // The C library keeps its own copy of the zone, so the new TZ takes effect once tzset has run.
    qputenv("TZ", zone);
    tzset();
}

// A wall-clock time in the host zone.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // The optional is dereferenced unchecked, so the arguments must name a date the calendar can
    // build.
    return *Calendar::chinaWeek().date(y, mo, d, h, mi, s);
}

// Independent of TZ, which lets a test name an exact instant while the host zone is changing.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Builds a new calendar on each call, so a call made after setZone works in the new zone.
DateResolver resolver()
{
    return DateResolver(Calendar::chinaWeek());
}

} // namespace

class DateResolverTest : public QObject {
    Q_OBJECT
private slots:
    void init() { setZone("Asia/Shanghai"); }
    // The daylight saving and zone tests leave TZ elsewhere; this puts it back once after the last
    // test.
    void cleanupTestCase() { setZone("Asia/Shanghai"); }

    void mondayIndex_data();
    void mondayIndex();
    void resolveDay_data();
    void resolveDay();
    void resolveStart_data();
    void resolveStart();
    void resolveEnd_data();
    void resolveEnd();
    void resolveRange_data();
    void resolveRange();
    void daylightSaving();
    void zoneIsTheCalendars();
};

void DateResolverTest::mondayIndex_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<int>("expected");
    // A _data function runs before init for its test, so it has to set the zone itself or at()
    // would build the rows in the machine's own zone.
    setZone("Asia/Shanghai");
    QTest::newRow("monday") << at(2025, 1, 13) << 1;
    QTest::newRow("wednesday") << at(2025, 1, 15, 23, 59) << 3;
    QTest::newRow("saturday") << at(2025, 1, 18) << 6;
    // Sunday is 7, the end of a week that starts on Monday, not day 0 or 1.
    QTest::newRow("sunday") << at(2025, 1, 19, 12) << 7;
    // 16:30 UTC on Sunday is already Monday in Shanghai.
    QTest::newRow("zone decides") << utc(2025, 1, 19, 16, 30) << 1;
}

void DateResolverTest::mondayIndex()
{
    QFETCH(QDateTime, date);
    QFETCH(int, expected);
    QCOMPARE(resolver().mondayIndex(date), expected);
}

// Each expected value is the start of the resolved day. A day relative to now counts calendar
// days, while weekdays and bare dates depend on whether they have passed.
void DateResolverTest::resolveDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<DaySpec>("day");
    QTest::addColumn<QDateTime>("expected");
    setZone("Asia/Shanghai");

    // In the week of 13 to 19 January 2025 these are its middle, its last day and its first.
    const QDateTime wednesday = at(2025, 1, 15, 10, 30);
    const QDateTime sunday = at(2025, 1, 19, 18);
    const QDateTime mon = at(2025, 1, 13, 9);

    // The time of now is dropped: 23:59 still resolves to the midnight that began the same day.
    QTest::newRow("today at 23:59") << at(2025, 1, 15, 23, 59) << DaySpec::relative(0) << at(2025, 1, 15);
    QTest::newRow("tomorrow at 23:59") << at(2025, 1, 15, 23, 59) << DaySpec::relative(1) << at(2025, 1, 16);
    QTest::newRow("yesterday") << wednesday << DaySpec::relative(-1) << at(2025, 1, 14);
    QTest::newRow("across the year") << at(2024, 12, 30) << DaySpec::relative(3) << at(2025, 1, 2);

    // Without a week offset the nearest weekday from today on is taken, and today itself counts.
    QTest::newRow("wed 周三") << wednesday << DaySpec::weekday(3) << at(2025, 1, 15);
    QTest::newRow("wed 周一") << wednesday << DaySpec::weekday(1) << at(2025, 1, 20);
    // Offset 0 stays in the current week even when the day has passed, unlike the plain 周一 above,
    // which moves on to the 20th.
    QTest::newRow("wed 本周一") << wednesday << DaySpec::weekday(1, 0) << at(2025, 1, 13);
    QTest::newRow("wed 本周三") << wednesday << DaySpec::weekday(3, 0) << at(2025, 1, 15);
    QTest::newRow("wed 下周三") << wednesday << DaySpec::weekday(3, 1) << at(2025, 1, 22);
    // On Sunday the 19th the current week is still 13 to 19 January, so next week's Monday is the
    // following day.
    QTest::newRow("sun 下周一") << sunday << DaySpec::weekday(1, 1) << at(2025, 1, 20);
    QTest::newRow("sun 周一") << sunday << DaySpec::weekday(1) << at(2025, 1, 20);
    QTest::newRow("sun 本周六") << sunday << DaySpec::weekday(6, 0) << at(2025, 1, 18);
    QTest::newRow("sun 周日") << sunday << DaySpec::weekday(7) << at(2025, 1, 19);
    // Two weeks after Monday the 13th begins the week of 27 January, whose Sunday is 2 February.
    QTest::newRow("mon 下下周日") << mon << DaySpec::weekday(7, 2) << at(2025, 2, 2);
    QTest::newRow("mon 上周五") << mon << DaySpec::weekday(5, -1) << at(2025, 1, 10);

    // A bare day number passes with the whole day, so at 20:00 on the 3rd it still means today.
    QTest::newRow("3号 on the 3rd") << at(2025, 3, 3, 20) << DaySpec::absolute({}, {}, 3) << at(2025, 3, 3);
    QTest::newRow("3号 on the 4th") << at(2025, 3, 4) << DaySpec::absolute({}, {}, 3) << at(2025, 4, 3);
    QTest::newRow("31号 on 31 Jan") << at(2025, 1, 31, 12) << DaySpec::absolute({}, {}, 31) << at(2025, 1, 31);
    // The 31st has not passed on 10 February, so it is built in February and rolls over: 31 minus
    // 28 gives 3 March.
    QTest::newRow("31号 on 10 Feb") << at(2025, 2, 10) << DaySpec::absolute({}, {}, 31) << at(2025, 3, 3);
    // A passed day number moves a month on, clamped to the shorter month.
    QTest::newRow("30号 on 31 Jan") << at(2025, 1, 31) << DaySpec::absolute({}, {}, 30) << at(2025, 2, 28);
    // A month and day without a year move to the next year once passed. With the year given, as in
    // the next row, the date stays in the past.
    QTest::newRow("2月1日 on 5 Mar") << at(2025, 3, 5) << DaySpec::absolute({}, 2, 1) << at(2026, 2, 1);
    QTest::newRow("2025年2月1日 on 5 Mar") << at(2025, 3, 5) << DaySpec::absolute(2025, 2, 1) << at(2025, 2, 1);
    // The step to 2025 finds no 29 February and is clamped to the 28th, where a date built
    // directly, such as 31 April, rolls forward.
    QTest::newRow("2月29日 passed") << at(2024, 3, 1) << DaySpec::absolute({}, 2, 29) << at(2025, 2, 28);
    QTest::newRow("31 April") << at(2025, 4, 1) << DaySpec::absolute({}, 4, 31) << at(2025, 5, 1);
    QTest::newRow("30 Feb common year") << at(2025, 1, 1) << DaySpec::absolute(2025, 2, 30) << at(2025, 3, 2);
    // Day 0 is the day before the first, so March gives the last of February.
    QTest::newRow("day 0") << at(2025, 1, 1) << DaySpec::absolute(2025, 3, 0) << at(2025, 2, 28);
    // Month 13 of 2025 is January 2026, and its day 40 is nine days past the 31st: 9 February.
    QTest::newRow("month 13") << at(2025, 1, 1) << DaySpec::absolute(2025, 13, 40) << at(2026, 2, 9);
}

void DateResolverTest::resolveDay()
{
    QFETCH(QDateTime, now);
    QFETCH(DaySpec, day);
    QFETCH(QDateTime, expected);
    QCOMPARE(resolver().resolveDay(day, now), expected);
}

void DateResolverTest::resolveStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<std::optional<DaySpec>>("day");
    QTest::addColumn<TimeSpec>("time");
    QTest::addColumn<QDateTime>("expected");
    setZone("Asia/Shanghai");

    const TimeSpec nine{9, 0, false};
    // With no day given, the time must lie strictly after now; being equal already sends it to
    // tomorrow.
    QTest::newRow("exactly now: tomorrow") << at(2025, 1, 15, 9) << std::optional<DaySpec>() << nine
                                           << at(2025, 1, 16, 9);
    QTest::newRow("a minute ahead: today") << at(2025, 1, 15, 8, 59) << std::optional<DaySpec>() << nine
                                           << at(2025, 1, 15, 9);
    QTest::newRow("a second late: tomorrow") << at(2025, 1, 15, 9, 0, 1) << std::optional<DaySpec>() << nine
                                             << at(2025, 1, 16, 9);
    // 23:30 has passed by 23:45, and the next day crosses into February.
    QTest::newRow("end of month") << at(2025, 1, 31, 23, 45) << std::optional<DaySpec>() << TimeSpec{23, 30, false}
                                  << at(2025, 2, 1, 23, 30);
    // With a day the time stands even when it has passed; the flag plays no part.
    QTest::newRow("day in the past") << at(2025, 1, 15, 16) << std::optional(DaySpec::relative(0))
                                     << TimeSpec{15, 0, true} << at(2025, 1, 15, 15);
    QTest::newRow("next wednesday") << at(2025, 1, 15, 16) << std::optional(DaySpec::weekday(3, 1))
                                    << TimeSpec{14, 45, false} << at(2025, 1, 22, 14, 45);
}

void DateResolverTest::resolveStart()
{
    QFETCH(QDateTime, now);
    QFETCH(std::optional<DaySpec>, day);
    QFETCH(TimeSpec, time);
    QFETCH(QDateTime, expected);
    QCOMPARE(resolver().resolveStart(day, time, now), expected);
}

void DateResolverTest::resolveEnd_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<std::optional<TimeSpec>>("endTime");
    QTest::addColumn<std::optional<int>>("duration");
    QTest::addColumn<QDateTime>("expected");
    setZone("Asia/Shanghai");

    const QDateTime ten = at(2025, 1, 15, 10);
    // An end that is not after the start belongs to the next day, so equal times give a full 24
    // hours, not an empty meeting.
    QTest::newRow("end equals start") << ten << std::optional(TimeSpec{10, 0, false}) << std::optional<int>()
                                      << at(2025, 1, 16, 10);
    QTest::newRow("end time wins") << ten << std::optional(TimeSpec{11, 30, false}) << std::optional(90)
                                   << at(2025, 1, 15, 11, 30);
    // 01:00 is earlier than the 23:00 start, so it falls on the 16th.
    QTest::newRow("past midnight") << at(2025, 1, 15, 23) << std::optional(TimeSpec{1, 0, false})
                                   << std::optional<int>() << at(2025, 1, 16, 1);
    QTest::newRow("duration") << ten << std::optional<TimeSpec>() << std::optional(90) << at(2025, 1, 15, 11, 30);
    // With neither an end nor a duration, the default of 60 minutes passed in the test applies.
    QTest::newRow("default") << ten << std::optional<TimeSpec>() << std::optional<int>() << at(2025, 1, 15, 11);
}

void DateResolverTest::resolveEnd()
{
    QFETCH(QDateTime, start);
    QFETCH(std::optional<TimeSpec>, endTime);
    QFETCH(std::optional<int>, duration);
    QFETCH(QDateTime, expected);
    QCOMPARE(resolver().resolveEnd(start, endTime, duration, 60), expected);
}

// A range ends at the midnight after its last day, so the end itself is not part of it.
void DateResolverTest::resolveRange_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QueryRange>("range");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    setZone("Asia/Shanghai");

    const QDateTime sunday = at(2025, 1, 19, 15, 20);
    const QDateTime wednesday = at(2025, 1, 15, 15, 20);
    // The current week starts from today, not from its Monday, so on Sunday just one day is left.
    QTest::newRow("this week on sunday") << sunday << QueryRange::thisWeek() << at(2025, 1, 19) << at(2025, 1, 20);
    QTest::newRow("this week on wednesday") << wednesday << QueryRange::thisWeek() << at(2025, 1, 15)
                                            << at(2025, 1, 20);
    QTest::newRow("next week on sunday") << sunday << QueryRange::nextWeek() << at(2025, 1, 20) << at(2025, 1, 27);
    QTest::newRow("next week on monday") << at(2025, 1, 13) << QueryRange::nextWeek() << at(2025, 1, 20)
                                         << at(2025, 1, 27);
    // Here the start keeps its 15:20, while the end is the midnight seven calendar days after
    // today's.
    QTest::newRow("upcoming keeps now") << wednesday << QueryRange::upcoming() << wednesday << at(2025, 1, 22);
    QTest::newRow("one day") << wednesday << QueryRange::day(DaySpec::relative(1)) << at(2025, 1, 16)
                             << at(2025, 1, 17);
}

void DateResolverTest::resolveRange()
{
    QFETCH(QDateTime, now);
    QFETCH(QueryRange, range);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    const auto [from, to] = resolver().resolveRange(range, now);
    QCOMPARE(from, start);
    QCOMPARE(to, end);
}

void DateResolverTest::daylightSaving()
{
    // Berlin skips 02:00–03:00 on 2025-03-30 and repeats 02:00–03:00 on 2025-10-26.
    setZone("Europe/Berlin");
    // Built after the zone change, and reused for all the Berlin cases below.
    const DateResolver berlin = resolver();

    // A day is a calendar day, 23 or 25 hours long around a change.
    QCOMPARE(berlin.resolveDay(DaySpec::relative(1), utc(2025, 3, 29, 11)), utc(2025, 3, 29, 23));
    // Midnight on 31 March is 22:00 UTC, 23 hours after the previous one. Adding 24 hours would
    // land at 01:00.
    QCOMPARE(berlin.resolveDay(DaySpec::relative(1), utc(2025, 3, 30, 11)), utc(2025, 3, 30, 22));
    // In October the gap is 25 hours, so a fixed 24 would stop at 23:00 on the same day.
    QCOMPARE(berlin.resolveDay(DaySpec::relative(1), utc(2025, 10, 26, 11)), utc(2025, 10, 26, 23));
    const auto [from, to] = berlin.resolveRange(QueryRange::nextWeek(), utc(2025, 3, 26, 11));
    QCOMPARE(from, utc(2025, 3, 30, 22));
    QCOMPARE(to, utc(2025, 4, 6, 22));
    const auto [thisFrom, thisTo] = berlin.resolveRange(QueryRange::thisWeek(), utc(2025, 3, 26, 11));
    // From Wednesday the 26th to Monday the 31st is five calendar days but 119 hours, because the
    // lost hour falls on Sunday.
    QCOMPARE(thisFrom, utc(2025, 3, 25, 23));
    QCOMPARE(thisTo, utc(2025, 3, 30, 22));

    // A skipped wall time moves to the next existing time, 03:00 CEST.
    const TimeSpec halfPastTwo{2, 30, false};
    QCOMPARE(berlin.resolveStart(DaySpec::relative(1), halfPastTwo, utc(2025, 3, 29, 11)), utc(2025, 3, 30, 1));
    // Now is 01:30 CET, so the shifted 03:00 CEST is still ahead and today is kept.
    QCOMPARE(berlin.resolveStart(std::nullopt, halfPastTwo, utc(2025, 3, 30, 0, 30)), utc(2025, 3, 30, 1));
    // A repeated one is its first occurrence, 02:30 CEST.
    QCOMPARE(berlin.resolveStart(DaySpec::relative(0), halfPastTwo, utc(2025, 10, 26, 0)), utc(2025, 10, 26, 0, 30));
    // Passed after the second 02:30: tomorrow's 02:30, not today's.
    QCOMPARE(berlin.resolveStart(std::nullopt, halfPastTwo, utc(2025, 10, 26, 1, 45)), utc(2025, 10, 27, 1, 30));
    // Ending at 03:00 on the short night: one hour after 01:00 CET.
    QCOMPARE(berlin.resolveEnd(utc(2025, 3, 30, 0), TimeSpec{3, 0, false}, std::nullopt, 60), utc(2025, 3, 30, 1));
    // A duration is plain seconds, whatever the wall clock does.
    QCOMPARE(berlin.resolveEnd(utc(2025, 3, 30, 0), std::nullopt, 120, 60), utc(2025, 3, 30, 2));

    // São Paulo skipped its midnight on 2018-11-04: that day starts at 01:00.
    setZone("America/Sao_Paulo");
    // Local midnight does not exist there, so the day begins at 01:00 with offset -02:00, which is
    // 03:00 UTC. The row below reaches the same instant from an explicit date.
    QCOMPARE(resolver().resolveDay(DaySpec::relative(1), utc(2018, 11, 3, 15)), utc(2018, 11, 4, 3));
    QCOMPARE(resolver().resolveDay(DaySpec::absolute(2018, 11, 4), utc(2018, 11, 3, 15)), utc(2018, 11, 4, 3));
}

void DateResolverTest::zoneIsTheCalendars()
{
    // The same instant is another day in another zone: 2025-01-15 20:00 UTC is
    // Thursday in Shanghai and Wednesday in New York.
    const QDateTime instant = utc(2025, 1, 15, 20);
    // It is 04:00 on the 16th in Shanghai, and that day began at 16:00 UTC on the 15th.
    QCOMPARE(resolver().resolveDay(DaySpec::relative(0), instant), utc(2025, 1, 15, 16));
    setZone("America/New_York");
    // In New York it is 15:00 on the 15th, whose midnight is 05:00 UTC.
    QCOMPARE(resolver().resolveDay(DaySpec::relative(0), instant), utc(2025, 1, 15, 5));
    QCOMPARE(resolver().mondayIndex(instant), 3);
}

QTEST_APPLESS_MAIN(DateResolverTest)
#include "DateResolverTest.moc"
