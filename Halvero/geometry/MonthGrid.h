#pragma once

#include "command/Calendar.h"

#include <QDateTime>
#include <QList>

namespace halvero {

// The six weeks a month page shows: always 42 consecutive day starts,
// beginning on the calendar's first weekday on or before day 1, so every
// page has the same shape whatever the month's length.
struct MonthGrid {
    QDateTime month;       // midnight of day 1
    QList<QDateTime> days; // 42 day starts
    QDateTime end;         // exclusive: the day after the last grid day

    static constexpr int dayCount = 42;

    MonthGrid(const QDateTime &month, const Calendar &calendar);

    // The span a page fetches its events for.
    struct Interval {
        QDateTime start;
        QDateTime end;
    };
    Interval interval() const { return {days.first(), end}; }

    bool isInMonth(const QDateTime &date, const Calendar &calendar) const;

    // The grid `page` months after the month of `from`. Month steps clamp to
    // the shorter month's last day, so a base on the 31st never skips one.
    static MonthGrid page(int page, const QDateTime &from, const Calendar &calendar);

    bool operator==(const MonthGrid &other) const;
};

} // namespace halvero
