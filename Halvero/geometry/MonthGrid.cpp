/*
 * Finds day 1 of a date's month, steps back to the start of its week and lists dayCount
 * consecutive days from there. All date arithmetic goes through the Calendar passed in, so
 * isInMonth agrees with the grid only when given the calendar the grid was built with.
 */
#include "geometry/MonthGrid.h"

namespace halvero {

MonthGrid::MonthGrid(const QDateTime &date, const Calendar &calendar)
{
    using Unit = Calendar::Unit;
    const int year = calendar.component(Unit::Year, date);
    const int monthNumber = calendar.component(Unit::Month, date);
    // The Gregorian calendar forms every day 1; the fallback only guards a
    // date ICU could not read at all.
    month = calendar.date(year, monthNumber, 1).value_or(calendar.startOfDay(date));
    const int weekday = calendar.component(Unit::Weekday, month);
    // Adding 7 keeps the remainder from going negative: weekday 1 with first weekday 2 gives 6
    // days back, equal ones give 0.
    const int back = (weekday - calendar.firstWeekday() + 7) % 7;
    const QDateTime start = calendar.addingDays(-back, month);
    days.reserve(dayCount);
    for (int i = 0; i < dayCount; ++i)
        days.append(calendar.addingDays(i, start));
    end = calendar.addingDays(dayCount, start);
}

bool MonthGrid::isInMonth(const QDateTime &date, const Calendar &calendar) const
{
    using Unit = Calendar::Unit;
    return calendar.component(Unit::Year, date) == calendar.component(Unit::Year, month)
        && calendar.component(Unit::Month, date) == calendar.component(Unit::Month, month);
}

MonthGrid MonthGrid::page(int page, const QDateTime &from, const Calendar &calendar)
{
    return MonthGrid(calendar.adding(Calendar::Unit::Month, page, from), calendar);
}

bool MonthGrid::operator==(const MonthGrid &other) const
{
    return month == other.month && days == other.days && end == other.end;
}

} // namespace halvero
