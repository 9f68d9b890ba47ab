#include "command/LocalIntentParser.h"
#include "command/LocalIntentParserNumbers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvero {

using namespace intentnumbers;

namespace {

const QString singleTimePattern =
    u"(凌晨|清晨|早上|早晨|一早|上午|中午|午间|下午|午后|傍晚|晚上|晚间|夜里|夜间|今晚|明晚)?(\\d{1,2})(?:点钟|点|點|时|時|:)(半|整|(?:(\\d)刻)|(?:(\\d{1,2})分?))?"_s;

const QString timeRangePattern =
    u"(凌晨|清晨|早上|早晨|一早|上午|中午|午间|下午|午后|傍晚|晚上|晚间|夜里|夜间|今晚|明晚)?(\\d{1,2})(?:点钟|点|點|时|時|:)(半|整|(?:(\\d)刻)|(?:(\\d{1,2})分?))?(?:开始)?(?:到|至|-|~|—|－)(凌晨|清晨|早上|早晨|一早|上午|中午|午间|下午|午后|傍晚|晚上|晚间|夜里|夜间|今晚|明晚)?(\\d{1,2})(?:点钟|点|點|时|時|:)(半|整|(?:(\\d)刻)|(?:(\\d{1,2})分?))?(?:结束)?"_s;

// The amount alternation: number, 个半, unit | a bare 半, its unit.
#define AMOUNT u"(\\d+)(个半)?(?:个)?(分钟|分|小时|钟头|天)|(半)(?:个)?(小时|钟头)"

const QList<QString> &alarmPatterns()
{
    static const QList<QString> patterns = {
        u"(不需要|不用|无需|不要|别|取消)(设置?)?(提醒|闹钟)"_s,
        u"(准时|开始时|开始的时候|到点)提醒(我)?"_s,
        u"(?:提前|前)(?:" AMOUNT u")(?:提醒|通知|叫)(?:我|一下)?"_s,
        u"提醒(?:我)?(?:时间)?(?:是|为|设为|设成|设置为)?(?:提前)?(?:" AMOUNT u")前?"_s,
        u"设置?(?:提前)?(?:(\\d+)(个半)?(?:个)?(分钟|分|小时|钟头|天)|(半)(?:个)?(小时|钟头))前(?:提醒)?"_s,
        u"(?:(?<!\\d)(\\d+)(个半)?(?:个)?(分钟|分|小时|钟头|天)|(半)(?:个)?(小时|钟头))前(?:提醒|通知|叫)(?:我|一下)?"_s,
        u"提前(?:(\\d+)(个半)?(?:个)?(分钟|分|小时|钟头|天)|(半)(?:个)?(小时|钟头))(?![到去出])"_s,
    };
    return patterns;
}

#undef AMOUNT

// An amount is read from the first of its digits: starting inside a run of
// digits finds nothing the run's start would not, and trying every such start
// costs time that grows with the square of the run.
#define LEAD u"(?:预计|预估|大概|大约|约|持续|时长|开|会议时长|总共|共)?"
#define FIRST_DIGIT u"(?<!\\d)"
const QString hoursAndMinutesPattern = u"" LEAD FIRST_DIGIT u"(\\d+)(?:个)?(?:小时|钟头)(\\d+)(?:分钟|分)"_s;
const QString hoursAndHalfPattern = u"" LEAD FIRST_DIGIT u"(\\d+)个半(?:小时|钟头)"_s;
const QString decimalHoursPattern = u"" LEAD FIRST_DIGIT u"(\\d+(?:\\.\\d+)?)(?:个)?(?:小时|钟头)"_s;
const QString halfHourPattern = u"" LEAD u"半(?:个)?(?:小时|钟头)"_s;
const QString minutesPattern = u"" LEAD FIRST_DIGIT u"(\\d+)(?:分钟|分)(?:钟)?(?:左右)?"_s;
#undef FIRST_DIGIT
#undef LEAD

// The reminder amount in minutes from its groups (number, 个半, unit, a bare
// 半); nullopt when it is too large to be meant.
std::optional<int> alarmAmount(std::optional<QStringView> amount, std::optional<QStringView> half,
                               std::optional<QStringView> unit, std::optional<QStringView> halfOnly)
{
    if (halfOnly)
        return 30;
    const qint64 n = readInteger(amount).value_or(0);
    const QStringView unitWord = unit.value_or(QStringView());
    std::optional<qint64> total = n;
    if (unitWord == u"小时" || unitWord == u"钟头") {
        total = product(n, 60);
        if (total && half)
            total = sum(*total, 30);
    } else if (unitWord == u"天") {
        total = product(n, 1440);
    }
    return total ? toMinutes(*total) : std::nullopt;
}

} // namespace

std::pair<int, bool> LocalIntentParser::toHour24(int hour, std::optional<DayPeriod> period)
{
    if (!period)
        return hour >= 1 && hour <= 7 ? std::pair{hour + 12, true} : std::pair{hour, false};
    switch (*period) {
    case DayPeriod::earlyMorning:
    case DayPeriod::morning:
        return {hour == 12 ? 0 : hour, false};
    case DayPeriod::noon:
        return {hour <= 3 ? hour + 12 : hour, false};
    case DayPeriod::afternoon:
        return {hour >= 12 ? hour : hour + 12, false};
    case DayPeriod::evening:
        if (hour == 12)
            return {0, false};
        return {hour >= 12 ? hour : hour + 12, false};
    }
    return {hour, false};
}

std::optional<LocalIntentParser::ClockTime> LocalIntentParser::makeTime(const QList<std::optional<QStringView>> &groups,
                                                                        std::optional<DayPeriod> fallbackPeriod)
{
    const auto hour = readInteger(groups.value(1));
    if (!hour || *hour < 0 || *hour > 24)
        return std::nullopt;
    std::optional<DayPeriod> effective = period(groups.value(0));
    if (!effective)
        effective = fallbackPeriod;

    int minute = 0;
    const auto minuteWord = groups.value(2);
    const auto quarters = readInteger(groups.value(3));
    if (minuteWord == QStringView(u"半")) {
        minute = 30;
    } else if (quarters) {
        if (*quarters * 15 >= 60)
            return std::nullopt;
        minute = int(*quarters * 15);
    } else if (const auto minutes = readInteger(groups.value(4))) {
        if (*minutes > 59)
            return std::nullopt;
        minute = int(*minutes);
    }

    if (*hour == 24)
        return ClockTime{TimeSpec{0, minute, false}, effective};
    const auto [hour24, inferred] = toHour24(int(*hour), effective);
    return ClockTime{TimeSpec{hour24, minute, inferred}, effective};
}

std::optional<LocalIntentParser::TimeReading> LocalIntentParser::extractTime(TextScanner &scanner,
                                                                             std::optional<DayPeriod> impliedPeriod)
{
    // A range says two clock times, each with its 点, 时 or colon; most
    // sentences say one and are spared the long range pattern.
    const auto clockWords = std::count_if(scanner.text.cbegin(), scanner.text.cend(), [](QChar c) {
        return c == u'点' || c == u'點' || c == u'时' || c == u'時' || c == u':';
    });
    if (const auto g = clockWords >= 2 ? scanner.consume(timeRangePattern) : std::nullopt) {
        const auto start = makeTime(g->views(1, 5), impliedPeriod);
        if (!start)
            return std::nullopt;
        const QList<std::optional<QStringView>> endGroups = g->views(6, 5);
        auto end = makeTime(endGroups, start->period);
        if (!end)
            return TimeReading{start->time, std::nullopt};
        const bool endSaysPeriod = endGroups.value(0).has_value();
        // The morning's 24-hour rule makes 12 midnight, which is right for a
        // spoken 上午12点 but not for the end of 上午十点到十二点: there the
        // end only borrows the morning and means noon.
        if (!endSaysPeriod && end->time.hour == 0 && readInteger(endGroups.value(1)) == 12
            && (start->period == DayPeriod::morning || start->period == DayPeriod::earlyMorning)) {
            end->time.hour = 12;
        }
        // 20点到9点: an end before an afternoon start is in the evening too.
        if (end->time.hour < start->time.hour && start->time.hour >= 12 && end->time.hour + 12 <= 23
            && !endSaysPeriod) {
            end->time.hour += 12;
            end->time.periodInferred = false;
        }
        return TimeReading{start->time, end->time};
    }
    if (const auto g = scanner.consume(singleTimePattern)) {
        if (const auto time = makeTime(g->views(1, 5), impliedPeriod))
            return TimeReading{time->time, std::nullopt};
    }
    return std::nullopt;
}

int LocalIntentParser::minutes(const std::optional<QString> &amount, const std::optional<QString> &half,
                               const std::optional<QString> &unit, const std::optional<QString> &halfOnly,
                               const std::optional<QString> &halfUnit)
{
    Q_UNUSED(halfUnit);
    return alarmAmount(amount, half, unit, halfOnly).value_or(0);
}

AlarmSpec LocalIntentParser::extractAlarm(TextScanner &scanner)
{
    // Every reminder phrase says 提醒, 闹钟 or (提)前: most sentences hold
    // none of them and are spared the seven patterns.
    if (std::none_of(scanner.text.cbegin(), scanner.text.cend(),
                     [](QChar c) { return c == u'醒' || c == u'闹' || c == u'前'; }))
        return AlarmSpec::unspecified();
    const QList<QString> &patterns = alarmPatterns();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const auto g = scanner.consume(patterns.at(i));
        if (!g)
            continue;
        if (i == 0)
            return AlarmSpec::none();
        if (i == 1)
            return AlarmSpec::minutesBefore(0);
        // An amount too large to fit is no reminder anyone asked for.
        const auto amount = alarmAmount(g->view(1), g->view(2), g->view(3), g->view(4));
        return amount ? AlarmSpec::minutesBefore(*amount) : AlarmSpec::unspecified();
    }
    return AlarmSpec::unspecified();
}

std::optional<int> LocalIntentParser::extractDuration(TextScanner &scanner)
{
    // Every amount of time ends in 小时, 钟头 or 分(钟).
    if (std::none_of(scanner.text.cbegin(), scanner.text.cend(),
                     [](QChar c) { return c == u'时' || c == u'头' || c == u'分'; }))
        return std::nullopt;
    if (const auto g = scanner.consume(hoursAndMinutesPattern)) {
        const auto hours = product(readInteger(g->view(1)).value_or(0), 60);
        const auto total = hours ? sum(*hours, readInteger(g->view(2)).value_or(0)) : std::nullopt;
        return total ? toMinutes(*total) : std::nullopt;
    }
    if (const auto g = scanner.consume(hoursAndHalfPattern)) {
        const auto hours = product(readInteger(g->view(1)).value_or(0), 60);
        const auto total = hours ? sum(*hours, 30) : std::nullopt;
        return total ? toMinutes(*total) : std::nullopt;
    }
    if (const auto g = scanner.consume(decimalHoursPattern))
        return toMinutes(readDecimal(g->view(1)).value_or(0) * 60);
    if (scanner.consume(halfHourPattern))
        return 30;
    if (const auto g = scanner.consume(minutesPattern)) {
        const auto n = readInteger(g->view(1));
        return n ? toMinutes(*n) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace halvero
