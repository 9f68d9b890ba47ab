#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

#include <optional>
#include <variant>

namespace halvero {

// Which day is meant, still in spoken form; the date resolver makes it a date.
struct DaySpec {
    // Whole days from today: 0 today, 1 tomorrow, -1 yesterday.
    struct Relative {
        int days = 0;
        bool operator==(const Relative &) const = default;
    };
    // 1 = Monday … 7 = Sunday. No week offset: the next such weekday, today
    // included; 0 this week, 1 next week, -1 last week.
    struct Weekday {
        int weekday = 1;
        std::optional<int> weekOffset;
        bool operator==(const Weekday &) const = default;
    };
    // Year and month may be missing; the date resolver completes them.
    struct Absolute {
        std::optional<int> year;
        std::optional<int> month;
        int day = 1;
        bool operator==(const Absolute &) const = default;
    };

    std::variant<Relative, Weekday, Absolute> value;

    static DaySpec relative(int days) { return {Relative{days}}; }
    static DaySpec weekday(int weekday, std::optional<int> weekOffset = std::nullopt)
    {
        return {Weekday{weekday, weekOffset}};
    }
    static DaySpec absolute(std::optional<int> year, std::optional<int> month, int day)
    {
        return {Absolute{year, month, day}};
    }

    bool operator==(const DaySpec &) const = default;
};

enum class DayPeriod { earlyMorning, morning, noon, afternoon, evening };

bool isPM(DayPeriod period);
QString rawValue(DayPeriod period);
std::optional<DayPeriod> dayPeriodFromRawValue(const QString &raw);

// A clock time on the 24-hour clock. periodInferred is true when a bare hour
// 1–7 was moved into the afternoon because no part of the day was said.
struct TimeSpec {
    int hour = 0;
    int minute = 0;
    bool periodInferred = false;
    bool operator==(const TimeSpec &) const = default;
};

// What was said about the reminder.
struct AlarmSpec {
    struct MinutesBefore {
        int minutes = 0; // 0 means at the start
        bool operator==(const MinutesBefore &) const = default;
    };
    struct Unspecified {
        bool operator==(const Unspecified &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };

    std::variant<Unspecified, MinutesBefore, None> value;

    static AlarmSpec minutesBefore(int minutes) { return {MinutesBefore{minutes}}; }
    static AlarmSpec unspecified() { return {Unspecified{}}; }
    static AlarmSpec none() { return {None{}}; }

    bool isUnspecified() const { return std::holds_alternative<Unspecified>(value); }
    bool isNone() const { return std::holds_alternative<None>(value); }
    std::optional<int> minutes() const
    {
        if (auto m = std::get_if<MinutesBefore>(&value))
            return m->minutes;
        return std::nullopt;
    }

    bool operator==(const AlarmSpec &) const = default;
};

// Which meetings a question asks for.
struct QueryRange {
    struct Day {
        DaySpec day;
        bool operator==(const Day &) const = default;
    };
    struct ThisWeek {
        bool operator==(const ThisWeek &) const = default;
    };
    struct NextWeek {
        bool operator==(const NextWeek &) const = default;
    };
    struct Upcoming {
        bool operator==(const Upcoming &) const = default;
    };

    std::variant<Day, ThisWeek, NextWeek, Upcoming> value;

    static QueryRange day(DaySpec spec) { return {Day{spec}}; }
    static QueryRange thisWeek() { return {ThisWeek{}}; }
    static QueryRange nextWeek() { return {NextWeek{}}; }
    static QueryRange upcoming() { return {Upcoming{}}; }

    bool operator==(const QueryRange &) const = default;
};

// A meeting to create. An empty string is a present value.
struct MeetingDraft {
    std::optional<QString> title;
    std::optional<DaySpec> day;
    std::optional<TimeSpec> time;
    std::optional<TimeSpec> endTime;
    std::optional<int> durationMinutes;
    AlarmSpec alarm;
    std::optional<QString> calendarHint;
    std::optional<QString> location;
    std::optional<QString> notes;

    // Every field that other sets wins; an unspecified alarm leaves ours.
    MeetingDraft merging(const MeetingDraft &other) const;
    // Our empty fields, except title and notes, are taken from other.
    MeetingDraft fillingGaps(const MeetingDraft &other) const;
    // End time and notes alone say nothing usable.
    bool isEmpty() const;

    bool operator==(const MeetingDraft &) const = default;
};

// Readable forms for test failures and developer output.
QDebug operator<<(QDebug debug, const DaySpec &day);
QDebug operator<<(QDebug debug, DayPeriod period);
QDebug operator<<(QDebug debug, const TimeSpec &time);
QDebug operator<<(QDebug debug, const AlarmSpec &alarm);
QDebug operator<<(QDebug debug, const QueryRange &range);
QDebug operator<<(QDebug debug, const MeetingDraft &draft);

} // namespace halvero

Q_DECLARE_METATYPE(halvero::DaySpec)
Q_DECLARE_METATYPE(halvero::TimeSpec)
Q_DECLARE_METATYPE(halvero::AlarmSpec)
Q_DECLARE_METATYPE(halvero::QueryRange)
Q_DECLARE_METATYPE(halvero::MeetingDraft)
