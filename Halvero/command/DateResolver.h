#pragma once

#include "command/Calendar.h"
#include "command/Models.h"

#include <QDateTime>

#include <optional>
#include <utility>

namespace halvero {

// Turns the spoken days and times of a command into instants, always as seen
// from a `now` the caller passes in. Weeks run Monday to Sunday whatever the
// calendar's own first weekday says.
struct DateResolver {
    Calendar calendar;

    explicit DateResolver(Calendar calendar) : calendar(std::move(calendar)) {}

    // 1 = Monday … 7 = Sunday.
    int mondayIndex(const QDateTime &date) const;
    // 00:00 of the named day.
    QDateTime resolveDay(const DaySpec &day, const QDateTime &now) const;
    // Without a day the next occurrence of the clock time, strictly after now;
    // with a day that day's clock time, even when it has passed.
    QDateTime resolveStart(const std::optional<DaySpec> &day, const TimeSpec &time, const QDateTime &now) const;
    // An end time wins over a duration; an end time not after the start
    // belongs to the next day.
    QDateTime resolveEnd(const QDateTime &start, const std::optional<TimeSpec> &endTime,
                         std::optional<int> durationMinutes, int defaultDuration) const;
    // The interval (start, end) in which a query fetches events.
    std::pair<QDateTime, QDateTime> resolveRange(const QueryRange &range, const QDateTime &now) const;

private:
    QDateTime thisWeeksMonday(const QDateTime &today) const;
    // The day's clock time; inside a daylight-saving gap the next existing
    // time, a repeated time its first occurrence.
    QDateTime atTime(const QDateTime &day, int hour, int minute) const;
};

} // namespace halvero
