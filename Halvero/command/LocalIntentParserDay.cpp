/*
 * Finds the day a sentence names and takes its words out of the scanner, so the readers that
 * follow work on what is left. Weekday rules run first on the characters as given; then the
 * scanner's text is rewritten with digits, and relative words, day counts and dates are tried
 * until one yields a day. The result stays symbolic, an offset or date parts, and today's date is
 * never consulted. The period words that the time patterns and references share are defined and
 * mapped here too.
 */
#include "command/LocalIntentParser.h"
#include "command/LocalIntentParserNumbers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvero {

using intentnumbers::readInteger;

namespace {

const QString weekendPattern = u"(下下|下个|下|这个|这|本|上个|上)?(周末|星期六日|礼拜六日)"_s;
const QString weekdayPattern =
    u"(下下个?|下个|下|这个|这|本|上个|上)?(?:周|星期|礼拜)的?(?:的)?([一二三四五六日天七1-7])"_s;
const QString relativePattern = u"(大后天|后天|明天|明日|明早|明晚|今天|今日|今早|今晚|今儿|明儿|昨天)"_s;
const QString daysLaterPattern = u"(\\d{1,3})天(?:以后|之后|后)"_s;
const QString monthDayPattern = u"(?:(\\d{4})年)?(\\d{1,2})月(\\d{1,2})(?:日|号)?"_s;
// The look-ahead keeps hour ranges out: in 10-12点 the day cannot be 12 before 点, nor shrink to 1
// because a digit follows.
const QString numericDatePattern = u"(?:(\\d{4})[-/.])?(\\d{1,2})[/.-](\\d{1,2})(?![\\d:点])"_s;
// The look-ahead leaves 3号楼 and 5号线 to other readers; the look-behind stops 13号楼 from matching
// again as 3号.
const QString dayOfMonthPattern = u"(?<![\\d月])(\\d{1,2})(?:号|日)(?![历程楼会室厅馆线])"_s;

LocalIntentParser::DayReading relativeDay(const QString &word)
{
    struct Entry {
        int days;
        std::optional<DayPeriod> period;
    };
    static const QHash<QString, Entry> table = {
        {u"大后天"_s, {3, std::nullopt}},
        {u"后天"_s, {2, std::nullopt}},
        {u"明天"_s, {1, std::nullopt}},
        {u"明日"_s, {1, std::nullopt}},
        {u"明儿"_s, {1, std::nullopt}},
        {u"明早"_s, {1, DayPeriod::morning}},
        {u"明晚"_s, {1, DayPeriod::evening}},
        {u"今天"_s, {0, std::nullopt}},
        {u"今日"_s, {0, std::nullopt}},
        {u"今儿"_s, {0, std::nullopt}},
        {u"今早"_s, {0, DayPeriod::morning}},
        {u"今晚"_s, {0, DayPeriod::evening}},
        {u"昨天"_s, {-1, std::nullopt}},
    };
    // The table must hold each word of relativePattern: extractDay returns this result directly,
    // so a missing word would be consumed and give no day.
    const auto it = table.constFind(word);
    if (it == table.constEnd())
        return {};
    // 今晚8点 loses 今晚 to the day reader, so the returned period is how the time reader still learns
    // it is evening.
    return {DaySpec::relative(it->days), it->period};
}

// Month and day from the groups (year, month, day); nullopt when out of range.
std::optional<DaySpec> calendarDate(const TextScanner::Match &g)
{
    const auto month = readInteger(g.view(2));
    const auto day = readInteger(g.view(3));
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    std::optional<int> year;
    if (const auto y = readInteger(g.view(1)))
        year = int(*y); // four digits at most
    return DaySpec::absolute(year, int(*month), int(*day));
}

} // namespace

// The closing question mark must stay the last character: parseRef chops it off to make the word
// required.
const QString LocalIntentParser::periodPattern =
    u"(凌晨|清晨|早上|早晨|一早|上午|中午|午间|下午|午后|傍晚|晚上|晚间|夜里|夜间|今晚|明晚)?"_s;

const QHash<QString, int> &LocalIntentParser::weekdayMap()
{
    static const QHash<QString, int> map = {
        {u"一"_s, 1}, {u"二"_s, 2}, {u"三"_s, 3}, {u"四"_s, 4}, {u"五"_s, 5}, {u"六"_s, 6},
        {u"日"_s, 7}, {u"天"_s, 7}, {u"七"_s, 7},
        {u"1"_s, 1},  {u"2"_s, 2},  {u"3"_s, 3},  {u"4"_s, 4},  {u"5"_s, 5},  {u"6"_s, 6}, {u"7"_s, 7},
    };
    return map;
}

// An absent prefix stays distinct from 这 or 本: 周三 gives nullopt, 本周三 gives 0 and 下下周三 gives 2.
std::optional<int> LocalIntentParser::weekOffset(std::optional<QStringView> prefix)
{
    if (!prefix)
        return std::nullopt;
    // Tested before the single 下, which would also match 下下 and return 1.
    if (prefix->startsWith(u"下下"))
        return 2;
    if (prefix->startsWith(u'下'))
        return 1;
    if (prefix->startsWith(u'上'))
        return -1;
    return 0;
}

// Compares whole words, so a word added to periodPattern needs an entry here or it reads as no
// period.
std::optional<DayPeriod> LocalIntentParser::period(std::optional<QStringView> word)
{
    static constexpr std::pair<std::u16string_view, DayPeriod> table[] = {
        {u"凌晨", DayPeriod::earlyMorning}, {u"清晨", DayPeriod::earlyMorning},
        {u"早上", DayPeriod::morning},      {u"早晨", DayPeriod::morning},
        {u"一早", DayPeriod::morning},      {u"上午", DayPeriod::morning},
        {u"中午", DayPeriod::noon},         {u"午间", DayPeriod::noon},
        {u"下午", DayPeriod::afternoon},    {u"午后", DayPeriod::afternoon},
        {u"傍晚", DayPeriod::evening},      {u"晚上", DayPeriod::evening},
        {u"晚间", DayPeriod::evening},      {u"夜里", DayPeriod::evening},
        {u"夜间", DayPeriod::evening},      {u"今晚", DayPeriod::evening},
        {u"明晚", DayPeriod::evening},
    };
    if (!word)
        return std::nullopt;
    for (const auto &[spoken, period] : table) {
        if (*word == QStringView(spoken))
            return period;
    }
    return std::nullopt;
}

LocalIntentParser::DayReading LocalIntentParser::extractDay(TextScanner &scanner)
{
    // Both week patterns need one of these three characters, so a text without them skips the
    // regex searches.
    std::optional<DaySpec> weekDay;
    // A week is named 周, 星期 or 礼拜.
    if (std::any_of(scanner.text.cbegin(), scanner.text.cend(),
                    [](QChar c) { return c == u'周' || c == u'期' || c == u'拜'; })) {
        // Weekend goes first because weekdayPattern would read 星期六日 as 星期六 and leave 日 behind. A
        // weekend counts as day 6, Saturday.
        if (const auto g = scanner.consume(weekendPattern)) {
            weekDay = DaySpec::weekday(6, weekOffset(g->view(1)));
        } else if (const auto g = scanner.consume(weekdayPattern)) {
            const int number = weekdayMap().value(g->value(2).value_or(QString()), 0);
            if (number > 0)
                weekDay = DaySpec::weekday(number, weekOffset(g->view(1)));
        }
    }

    // The weekday rules read 周三 before the numerals become digits; every
    // rule after them and every reader after this one sees digits.
    scanner.text = TextNormalizer::convertNumerals(scanner.text);
    // Returns only after the conversion, so later readers get digits on this path too.
    if (weekDay)
        return {weekDay, std::nullopt};

    if (const auto g = scanner.consume(relativePattern))
        return relativeDay(g->value(1).value_or(QString()));

    if (const auto g = scanner.consume(daysLaterPattern)) {
        if (const auto n = readInteger(g->view(1)))
            return {DaySpec::relative(int(*n)), std::nullopt};
    }
    // The match is consumed before its numbers are checked: 13月5日 gives no date, and the rules
    // below no longer see it.
    if (const auto g = scanner.consume(monthDayPattern)) {
        if (const auto date = calendarDate(*g))
            return {date, std::nullopt};
    }
    // Must precede the bare day rule, which would take 5号 out of 3/5号 and lose the month.
    if (const auto g = scanner.consume(numericDatePattern)) {
        if (const auto date = calendarDate(*g))
            return {date, std::nullopt};
    }
    if (const auto g = scanner.consume(dayOfMonthPattern)) {
        const auto n = readInteger(g->view(1));
        if (n && *n >= 1 && *n <= 31)
            return {DaySpec::absolute(std::nullopt, std::nullopt, int(*n)), std::nullopt};
    }
    return {};
}

} // namespace halvero
