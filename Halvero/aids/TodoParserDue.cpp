#include "aids/TodoParser.h"

#include "command/DateResolver.h"
#include "command/LocalIntentParser.h"
#include "text/RegexCache.h"
#include "command/TextNormalizer.h"

namespace halvero {

namespace {

struct DayAndTime {
    std::optional<DaySpec> day;
    std::optional<TimeSpec> time;
};

// The day and the clock time of the line, consumed from the scanner; the
// end of a time range says nothing about a deadline.
DayAndTime readDayAndTime(TextScanner &scanner)
{
    const LocalIntentParser::DayReading day = LocalIntentParser::extractDay(scanner);
    const std::optional<LocalIntentParser::TimeReading> time = LocalIntentParser::extractTime(scanner, day.period);
    return {day.day, time ? std::optional<TimeSpec>(time->start) : std::nullopt};
}

} // namespace

QString TodoParser::mask(const QString &text)
{
    // 三点建议 counts suggestions; it is no three o'clock.
    QString t = Regex::replace(
        QStringLiteral("([0-9一二两三四五六七八九十])点(?=(?:改进|修改)?(意见|建议|内容|要求|问题|想法|共识|结论|事项|原因|补充|说明))"),
        text, QStringLiteral("$1") + QChar(hiddenPoint));
    // V2.1 and 1.5倍 are no month and day. A quantity is read from its first
    // digit, which finds the same matches without retrying inside long runs.
    t = Regex::replace(QStringLiteral("(?i)(v\\s?\\d+)[.](\\d+)|(?<!\\d)(\\d+)[.](\\d+)(?=\\s*(版|期|倍|%|万|亿|元|个|k|K|M))"), t,
                       QStringLiteral("$1$3") + QChar(hiddenDecimal) + QStringLiteral("$2$4"));
    return t;
}

std::pair<std::optional<QDateTime>, bool> TodoParser::resolveDue(const QString &text, const QDateTime &now) const
{
    TextScanner scanner{TextNormalizer::basic(text)};
    const DayAndTime read = readDayAndTime(scanner);
    const QString &rest = scanner.text;

    const DateResolver resolver(calendar);
    const QDateTime today = calendar.startOfDay(now);
    std::optional<QDateTime> dayDate;
    if (read.day)
        dayDate = resolver.resolveDay(*read.day, now);
    if (!dayDate)
        dayDate = weekDeadline(rest, today, resolver);
    if (!dayDate && Regex::matches(QStringLiteral("(现在|马上|立刻|立即|尽快|赶紧|今天内)"), rest))
        dayDate = today;

    int hour = 0;
    int minute = 0;
    if (read.time) {
        hour = read.time->hour;
        minute = read.time->minute;
    } else if (rest.contains(QStringLiteral("下班"))) {
        hour = 18; // before or after work alike: the end of the working day
    } else if (Regex::matches(QStringLiteral("(中午|午饭)前"), rest)) {
        hour = 12;
    } else if (rest.contains(QStringLiteral("上班前"))) {
        hour = 9;
    } else {
        return {dayDate, false};
    }

    std::optional<QDateTime> due = calendar.bySettingTime(hour, minute, 0, dayDate.value_or(today));
    if (!due)
        return {dayDate, false};
    // A bare time that has passed today means the next one; a time with its
    // own day stays where it was said, even in the past.
    if (!dayDate && *due <= now)
        due = calendar.bySettingTime(hour, minute, 0, calendar.addingDays(1, today));
    if (!due)
        return {dayDate, false};
    return {due, true};
}

std::optional<QDateTime> TodoParser::weekDeadline(const QString &rest, const QDateTime &today,
                                                  const DateResolver &resolver) const
{
    const QDateTime monday = calendar.addingDays(1 - resolver.mondayIndex(today), today);
    const bool nextWeekNamed = Regex::matches(QStringLiteral("下(个)?(周|星期|礼拜)"), rest);
    if (!nextWeekNamed && Regex::matches(QStringLiteral("(这|本)(个)?(周|星期|礼拜)(内|之内|前|结束前)?|周末前"), rest))
        return calendar.addingDays(6, monday);
    if (Regex::matches(QStringLiteral("下(个)?(周|星期|礼拜)(?![一二三四五六日天1-7])"), rest))
        return calendar.addingDays(13, monday);
    if (Regex::matches(QStringLiteral("(月底|月末|本月内|这个月内)"), rest)) {
        const int year = calendar.component(Calendar::Unit::Year, today);
        const int month = calendar.component(Calendar::Unit::Month, today);
        if (std::optional<QDateTime> first = calendar.date(year, month, 1))
            return calendar.addingDays(-1, calendar.adding(Calendar::Unit::Month, 1, *first));
    }
    if (Regex::matches(QStringLiteral("(年底|年末|今年内)"), rest))
        return calendar.date(calendar.component(Calendar::Unit::Year, today), 12, 31);
    return std::nullopt;
}

bool TodoParser::mentionsTime(const QString &text)
{
    return Regex::matches(QStringLiteral("(今|明|昨|后天|天|周|星期|礼拜|号|日|月|年|点|時|时|:|：|/|下班|上班|中午|晚上|上午|"
                                         "下午|早上|月底|月初|年底|马上|尽快|立刻|立即|现在|前$)"),
                          text);
}

} // namespace halvero
