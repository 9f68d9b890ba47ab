/*
 * Computes the instants that a command's days, clock times and ranges stand for, relative to the
 * given now. Days are settled first, as the start of a day in the calendar's zone, and clock times
 * are then set on that day. Day steps go through the calendar, so a daylight-saving change does
 * not shift midnight. Nothing is remembered between calls.
 */
#include "command/DateResolver.h"

namespace halvero {

int DateResolver::mondayIndex(const QDateTime &date) const
{
    const int weekday = calendar.component(Calendar::Unit::Weekday, date);
    // Moves Sunday from first to last: Sunday 1 gives 6 % 7 + 1 = 7, Monday 2 gives 0 + 1 = 1.
    return ((weekday + 5) % 7) + 1;
}

QDateTime DateResolver::thisWeeksMonday(const QDateTime &today) const
{
    return calendar.addingDays(-(mondayIndex(today) - 1), today);
}

QDateTime DateResolver::atTime(const QDateTime &day, int hour, int minute) const
{
    return calendar.bySettingTime(hour, minute, 0, day).value_or(day);
}

QDateTime DateResolver::resolveDay(const DaySpec &day, const QDateTime &now) const
{
    const QDateTime today = calendar.startOfDay(now);

    if (const auto *relative = std::get_if<DaySpec::Relative>(&day.value))
        return calendar.addingDays(relative->days, today);

    if (const auto *weekday = std::get_if<DaySpec::Weekday>(&day.value)) {
        if (weekday->weekOffset) {
            // Friday (5) with offset 1 is 4 + 7 = 11 days after this week's Monday.
            const qint64 days = qint64(weekday->weekday) - 1 + 7 * qint64(*weekday->weekOffset);
            return calendar.addingDays(days, thisWeeksMonday(today));
        }
        // A bare weekday is today or later: on a Wednesday, Monday gives 1 - 3 = -2, so 5 days
        // ahead, and Wednesday itself gives 0.
        qint64 ahead = qint64(weekday->weekday) - mondayIndex(today);
        if (ahead < 0)
            ahead += 7;
        return calendar.addingDays(ahead, today);
    }

    const auto &absolute = std::get<DaySpec::Absolute>(day.value);
    const int year = absolute.year.value_or(calendar.component(Calendar::Unit::Year, today));
    const int month = absolute.month.value_or(calendar.component(Calendar::Unit::Month, today));
    const std::optional<QDateTime> formed = calendar.date(year, month, absolute.day);
    if (!formed)
        return today;
    // Compared with the start of today, so today's own date still counts as not passed. On 20
    // March, day 5 alone forms 5 March and moves on to 5 April.
    if (*formed >= today)
        return *formed;
    // A day number alone means the next such day; a day and month without a
    // year, the next such date. A full date is taken as said.
    if (!absolute.month)
        return calendar.adding(Calendar::Unit::Month, 1, *formed);
    if (!absolute.year)
        return calendar.adding(Calendar::Unit::Year, 1, *formed);
    return *formed;
}

QDateTime DateResolver::resolveStart(const std::optional<DaySpec> &day, const TimeSpec &time,
                                     const QDateTime &now) const
{
    if (day)
        return atTime(resolveDay(*day, now), time.hour, time.minute);
    const QDateTime candidate = atTime(now, time.hour, time.minute);
    if (candidate > now)
        return candidate;
    return atTime(calendar.addingDays(1, calendar.startOfDay(now)), time.hour, time.minute);
}

QDateTime DateResolver::resolveEnd(const QDateTime &start, const std::optional<TimeSpec> &endTime,
                                   std::optional<int> durationMinutes, int defaultDuration) const
{
    // A duration is elapsed time, added in seconds, unlike an end time, which is read off the
    // clock.
    if (!endTime)
        return start.addSecs(qint64(durationMinutes.value_or(defaultDuration)) * 60);
    // From 23:00 to 00:30, the 00:30 of the start's own day lies before the start, so the next
    // day's is taken.
    const QDateTime end = atTime(start, endTime->hour, endTime->minute);
    if (end > start)
        return end;
    return atTime(calendar.addingDays(1, calendar.startOfDay(start)), endTime->hour, endTime->minute);
}

std::pair<QDateTime, QDateTime> DateResolver::resolveRange(const QueryRange &range, const QDateTime &now) const
{
    const QDateTime today = calendar.startOfDay(now);
    if (const auto *day = std::get_if<QueryRange::Day>(&range.value)) {
        const QDateTime start = resolveDay(day->day, now);
        return {start, calendar.addingDays(1, start)};
    }
    // Days of this week that are already over are left out; the end is next Monday 00:00.
    if (std::holds_alternative<QueryRange::ThisWeek>(range.value))
        return {today, calendar.addingDays(7, thisWeeksMonday(today))};
    if (std::holds_alternative<QueryRange::NextWeek>(range.value)) {
        const QDateTime monday = thisWeeksMonday(today);
        return {calendar.addingDays(7, monday), calendar.addingDays(14, monday)};
    }
    return {now, calendar.addingDays(7, today)};
}

} // namespace halvero
