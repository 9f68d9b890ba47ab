#pragma once

#include "command/Calendar.h"
#include "command/MeetingEdit.h"

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace halvero {

// A snapshot of one calendar event, made by the caller for matching.
struct MeetingCandidate {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;

    bool operator==(const MeetingCandidate &) const = default;
};

// Which event a reference means: exactly one, a short list to ask about, or
// none.
struct MeetingPick {
    struct One {
        MeetingCandidate candidate;
        bool operator==(const One &) const = default;
    };
    struct Many {
        QList<MeetingCandidate> candidates; // 2 to 5, best first
        bool operator==(const Many &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };

    std::variant<None, One, Many> value;

    static MeetingPick one(MeetingCandidate candidate) { return {One{std::move(candidate)}}; }
    static MeetingPick many(QList<MeetingCandidate> candidates) { return {Many{std::move(candidates)}}; }
    static MeetingPick none() { return {None{}}; }

    bool operator==(const MeetingPick &) const = default;
};

// Finds the existing meeting that a loosely spoken reference means and
// computes where a change moves it. It never touches the calendar store: the
// caller fetches events in the search window and hands them over.
struct MeetingEditResolver {
    // Largest distance between a spoken time and an event's start that still matches.
    static constexpr int timeToleranceMinutes = 15;
    // Added to the age of an event that is over, so it sorts after every coming one.
    static constexpr qint64 pastPenaltySeconds = 1'000'000'000;
    // Title scores this close count as equally good.
    static constexpr double scoreTolerance = 0.001;
    static constexpr int maxCandidates = 5;
    // Shortest event a duration change may leave.
    static constexpr qint64 minimumDurationSeconds = 300;

    Calendar calendar;

    explicit MeetingEditResolver(Calendar calendar) : calendar(std::move(calendar)) {}

    // (from, to): the named day, or the next 30 days from today.
    std::pair<QDateTime, QDateTime> searchWindow(const MeetingRef &ref, const QDateTime &now) const;
    MeetingPick pick(const MeetingRef &ref, const QList<MeetingCandidate> &candidates,
                     const std::optional<QString> &lastID, const QDateTime &now) const;
    // (new start, new end) of the event under the change; title, place and
    // reminder are the caller's to write.
    std::pair<QDateTime, QDateTime> apply(const MeetingChange &change, const QDateTime &start, const QDateTime &end,
                                          const QDateTime &now) const;
    // The day at the clock time of `time`; the bare day when that time does not exist.
    QDateTime keepTime(const QDateTime &time, const QDateTime &day) const;
    // The morning or afternoon reading of an hour said without a part of the
    // day, whichever lies nearer the reference hour and away from night hours.
    int closestHour(int hour, int reference) const;
    // How well a spoken title names an event title, from 0 to 1; not symmetric.
    static double titleScore(const QString &spoken, const QString &title);
};

QDebug operator<<(QDebug debug, const MeetingCandidate &candidate);
QDebug operator<<(QDebug debug, const MeetingPick &pick);

} // namespace halvero

Q_DECLARE_METATYPE(halvero::MeetingCandidate)
Q_DECLARE_METATYPE(halvero::MeetingPick)
