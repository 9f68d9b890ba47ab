#pragma once

#include "command/Models.h"

#include <QDebug>
#include <QString>

#include <optional>

namespace halvero {

// The existing meeting an edit or a cancellation means.
struct MeetingRef {
    std::optional<QString> title;
    std::optional<DaySpec> day;
    std::optional<TimeSpec> time;
    std::optional<DayPeriod> period;
    bool isLast = false; // "the meeting just created or just talked about"

    MeetingRef fillingGaps(const MeetingRef &other) const;
    // isLast does not count.
    bool isEmpty() const;

    bool operator==(const MeetingRef &) const = default;
};

// What an edit sets. An unspecified alarm leaves the meeting's reminder alone.
struct MeetingChange {
    std::optional<QString> title;
    std::optional<DaySpec> day;
    std::optional<TimeSpec> time;
    std::optional<TimeSpec> endTime;
    std::optional<int> durationMinutes;
    std::optional<int> shiftMinutes;  // positive later, negative earlier
    std::optional<int> durationDelta; // positive longer, negative shorter
    std::optional<QString> location;
    AlarmSpec alarm;

    MeetingChange merging(const MeetingChange &other) const;
    MeetingChange fillingGaps(const MeetingChange &other) const;
    bool isEmpty() const;
    // Whether the change moves or resizes the meeting.
    bool touchesTime() const;

    bool operator==(const MeetingChange &) const = default;
};

QDebug operator<<(QDebug debug, const MeetingRef &ref);
QDebug operator<<(QDebug debug, const MeetingChange &change);

} // namespace halvero

Q_DECLARE_METATYPE(halvero::MeetingRef)
Q_DECLARE_METATYPE(halvero::MeetingChange)
