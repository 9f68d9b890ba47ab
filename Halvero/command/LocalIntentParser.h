#pragma once

#include "command/CommandIntent.h"
#include "command/MeetingEdit.h"
#include "command/Models.h"
#include "command/TextNormalizer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

// The Chinese rule parser for meeting commands: understands one sentence with
// fixed patterns, offline and in microseconds. It holds no state; every
// operation is a pure function of its arguments, so all of them are static and
// may be called on the type or on a LocalIntentParser().
//
// The slot readers (extractDay, extractTime, …) consume what they read from
// the caller's scanner, so the readers after them never see it again.
struct LocalIntentParser {
    // What the day reader found, and the part of the day its word implies
    // (今晚 implies the evening).
    struct DayReading {
        std::optional<DaySpec> day;
        std::optional<DayPeriod> period;
    };
    // One clock time and the part of the day it was read in, said or implied.
    struct ClockTime {
        TimeSpec time;
        std::optional<DayPeriod> period;
    };
    // A start time and, for a range, its end.
    struct TimeReading {
        TimeSpec start;
        std::optional<TimeSpec> end;
    };

    // ---- Entry

    // Cancellation, change, question, new meeting or unknown, tried in that order.
    static CommandIntent parse(const QString &text, const QStringList &calendarNames = {});

    // ---- Questions and new meetings

    // Never absent; empty when nothing could be read.
    static MeetingDraft parseDraft(const QString &text, const QStringList &calendarNames = {});
    // Whether a dialogue answer drops the question (算了, 不要。).
    static bool isCancel(const QString &answer);

    // ---- Day, time, duration and reminder

    // Sixteen weekday characters to their Monday-first number.
    static const QHash<QString, int> &weekdayMap();
    // The optional period-word group that the time patterns begin with.
    static const QString periodPattern;

    // Also turns the numerals of the scanner's whole remaining text into digits.
    static DayReading extractDay(TextScanner &scanner);
    static std::optional<int> weekOffset(std::optional<QStringView> prefix);
    static std::optional<DayPeriod> period(std::optional<QStringView> word);
    // (hour on the 24-hour clock, whether 12 hours were added by guess)
    static std::pair<int, bool> toHour24(int hour, std::optional<DayPeriod> period);
    // From the five groups: period word, hour, minute word, quarters, minutes.
    static std::optional<ClockTime> makeTime(const QList<std::optional<QStringView>> &groups,
                                             std::optional<DayPeriod> fallbackPeriod);
    static std::optional<TimeReading> extractTime(TextScanner &scanner, std::optional<DayPeriod> impliedPeriod);
    // The five groups of a reminder amount: number, 个半, unit, a bare 半, its unit.
    static int minutes(const std::optional<QString> &amount, const std::optional<QString> &half,
                       const std::optional<QString> &unit, const std::optional<QString> &halfOnly,
                       const std::optional<QString> &halfUnit);
    static AlarmSpec extractAlarm(TextScanner &scanner);
    static std::optional<int> extractDuration(TextScanner &scanner);

    // ---- Calendar and title

    static const QSet<QString> &vagueCalendarWords();
    static const QSet<QString> &genericTitles();

    // One of the given names exactly as passed, or a spoken name.
    static std::optional<QString> extractCalendar(TextScanner &scanner, const QStringList &calendarNames);
    static std::optional<QString> extractTitle(TextScanner &scanner);

    // ---- Edits and cancellations of existing meetings

    // The words that may open a reference (那就, 帮我, 把 …).
    static const QString refLead;

    static std::optional<CommandIntent> parseCancelEdit(const QString &text);
    static std::optional<CommandIntent> parseModify(const QString &text);
    static MeetingRef parseRef(const QString &text);
    static MeetingChange parseChange(const QString &text);
    // The three groups of a spoken amount of time (number or 半, 个半 or 个,
    // unit), in whole minutes.
    static int minutes(const std::optional<QString> &amount, const std::optional<QString> &half,
                       const std::optional<QString> &unit);
    static bool referencesExisting(const QString &text);
    static std::optional<QString> cleanNewTitle(const QString &text);

private:
    // Words that ask for a new meeting (新建, 帮我约 …).
    static const QString createVerbPattern;

    static bool isQuery(const QString &text);
    static QueryRange parseQueryRange(const QString &text);
    static std::optional<QString> clean(const QString &candidate);
};

} // namespace halvero
