/*
 * Checks that a month grid has 42 days starting on a Monday, each at local midnight, whatever time
 * of day it was built from. Grids are compared as text formatted by the same calendar that built
 * them. The time zone belongs to the whole process, so it is set again around each test, and a
 * test that needs another zone must switch before it makes its calendar and dates.
 */
#include <QTest>

#include "command/Calendar.h"
#include "geometry/MonthGrid.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// The C library may keep the zone it read earlier, so tzset() has to follow every change of TZ.
void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

QString ymd(const Calendar &cal, const QDateTime &date)
{
    return cal.format(u"yyyy-MM-dd HH:mm"_s, date);
}

} // namespace

class MonthGridTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after every test function and data row. The zone is
    // restored even when a failed comparison leaves the Berlin test early.
    void init() { setZone("Asia/Shanghai"); }
    void cleanup() { setZone("Asia/Shanghai"); }

    void grids_data();
    void grids();
    void pagesFromTheThirtyFirst();
    void midnightsAcrossDaylightSaving();
    void isInMonth();
};

void MonthGridTest::grids_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // The end is exclusive: the midnight after the last day, so a grid whose last day is 5 April
    // ends on 6 April at 00:00.
    QTest::addColumn<QString>("end");
    // Begins on a Sunday: six days of February lead in.
    QTest::newRow("March 2026") << QDate(2026, 3, 17) << u"2026-03-01 00:00"_s << u"2026-02-23 00:00"_s
                                << u"2026-04-05 00:00"_s << u"2026-04-06 00:00"_s;
    // Begins on a Monday: the grid starts on day 1 itself, not a week before.
    QTest::newRow("June 2026") << QDate(2026, 6, 30) << u"2026-06-01 00:00"_s << u"2026-06-01 00:00"_s
                               << u"2026-07-12 00:00"_s << u"2026-07-13 00:00"_s;
    // Four weeks of February, then two of March: still 42 days.
    QTest::newRow("February 2027") << QDate(2027, 2, 1) << u"2027-02-01 00:00"_s << u"2027-02-01 00:00"_s
                                   << u"2027-03-14 00:00"_s << u"2027-03-15 00:00"_s;
}

void MonthGridTest::grids()
{
    QFETCH(QDate, date);
    QFETCH(QString, month);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, end);
    const Calendar cal = Calendar::chinaWeek();
    // A time in the afternoon shows that the hour of the given date does not leak into the month
    // or the days.
    const MonthGrid grid(QDateTime(date, QTime(15, 20)), cal);
    QCOMPARE(grid.days.size(), 42);
    QCOMPARE(ymd(cal, grid.month), month);
    QCOMPARE(ymd(cal, grid.days.first()), first);
    QCOMPARE(ymd(cal, grid.days.last()), last);
    QCOMPARE(ymd(cal, grid.end), end);
    QCOMPARE(grid.interval().start, grid.days.first());
    QCOMPARE(grid.interval().end, grid.end);
    // Weekdays count from Sunday as 1, so 2 is Monday.
    QCOMPARE(cal.component(Calendar::Unit::Weekday, grid.days.first()), 2);
}

void MonthGridTest::pagesFromTheThirtyFirst()
{
    const Calendar cal = Calendar::chinaWeek();
    // February has no 31st. Paging from this date must still give February and then March, without
    // skipping the short month.
    const QDateTime base(QDate(2026, 1, 31), QTime(0, 0));
    QCOMPARE(ymd(cal, MonthGrid::page(1, base, cal).month), u"2026-02-01 00:00"_s);
    QCOMPARE(ymd(cal, MonthGrid::page(2, base, cal).month), u"2026-03-01 00:00"_s);
    QCOMPARE(ymd(cal, MonthGrid::page(-2, base, cal).month), u"2025-11-01 00:00"_s);
    QCOMPARE(MonthGrid::page(0, base, cal), MonthGrid(base, cal));
}

void MonthGridTest::midnightsAcrossDaylightSaving()
{
    // Berlin springs forward on 29 March 2026: that day has 23 hours, and a
    // grid built by adding 24 hours would drift to 01:00 after it.
    setZone("Europe/Berlin");
    const Calendar cal = Calendar::chinaWeek();
    const MonthGrid grid(QDateTime(QDate(2026, 3, 10), QTime(12, 0)), cal);
    for (const QDateTime &day : grid.days) {
        QCOMPARE(cal.component(Calendar::Unit::Hour, day), 0);
        QCOMPARE(cal.component(Calendar::Unit::Minute, day), 0);
    }
    QCOMPARE(ymd(cal, grid.end), u"2026-04-06 00:00"_s);
    // The grid starts on 23 February, so six days come before 1 March at index 6, and 29 March is
    // at 6 + 28 = 34.
    QCOMPARE(ymd(cal, grid.days.at(34)), u"2026-03-29 00:00"_s);
    QCOMPARE(grid.days.at(34).secsTo(grid.days.at(35)), 23 * 3600);
}

void MonthGridTest::isInMonth()
{
    const Calendar cal = Calendar::chinaWeek();
    // An invalid QTime next to a valid date makes QDateTime use midnight.
    const MonthGrid grid(QDateTime(QDate(2026, 3, 1), QTime()), cal);
    QVERIFY(!grid.isInMonth(grid.days.first(), cal));
    // Index 6 is 1 March, the first day after the February lead-in.
    QVERIFY(grid.isInMonth(grid.days.at(6), cal));
    QVERIFY(grid.isInMonth(QDateTime(QDate(2026, 3, 31), QTime(23, 59)), cal));
    // The same month of another year is outside, so comparing month numbers alone would not do.
    QVERIFY(!grid.isInMonth(QDateTime(QDate(2025, 3, 10), QTime(12, 0)), cal));
}

QTEST_GUILESS_MAIN(MonthGridTest)
#include "MonthGridTest.moc"
