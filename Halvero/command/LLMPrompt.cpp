/*
 * Builds the messages that ask a chat model to turn a sentence into JSON, and turns the reply back
 * into a CommandIntent. On the way out, userPrompt joins the date table, the calendar names and
 * the sentence. On the way back, decode cuts out the JSON, Payload::fromJson checks the types, and
 * small converters fill the draft, reference or change that the intent calls for. Relative query
 * days stay relative, to be resolved later against a now. The prompt and the decoder share no
 * code, only the key names, so both must change together.
 */
#include "command/LLMPrompt.h"

#include "command/ReplyFields.h"

#include "text/Text.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace halvero {

namespace LLMPromptBuilder {

// Each key described here is read by Payload::fromJson under the same spelling. Rule 1 sends the
// model to the table that dateContext writes, so its week labels have to keep the wording the rule
// uses.
const QString &systemPrompt()
{
    static const QString prompt = QString::fromUtf8(
        "你是一个会议日程助手，负责把用户的中文语音指令解析成 JSON。只输出 JSON，不要输出任何解释。\n"
        "JSON 字段：\n"
        "{\n"
        "  \"intent\": \"create\" | \"query\" | \"modify\" | \"cancel\" | \"unknown\",\n"
        "  \"title\": string|null,            // 会议主题，用户没说就为 null，不要编造\n"
        "  \"date\": \"YYYY-MM-DD\"|null,       // 会议日期，用户没说就为 null\n"
        "  \"time\": \"HH:mm\"|null,            // 24 小时制开始时间，用户没说就为 null\n"
        "  \"end_time\": \"HH:mm\"|null,        // 用户说了结束时间才填\n"
        "  \"duration_minutes\": number|null, // 用户说了时长才填，例如\"半小时\"=30\n"
        "  \"alarm_minutes_before\": number|null, // 提前多少分钟提醒，\"准时提醒\"=0，没说就为 null\n"
        "  \"no_alarm\": boolean,             // 用户明确说不要提醒时为 true\n"
        "  \"calendar\": string|null,         // 用户指定的日历/标签名，尽量从可用日历中选择原名；没说就为 null\n"
        "  \"location\": string|null,\n"
        "  \"notes\": string|null,\n"
        "  \"query_range\": \"today\"|\"tomorrow\"|\"this_week\"|\"next_week\"|\"upcoming\"|\"YYYY-MM-DD\"|null,\n"
        "  // 以下只在 modify / cancel 时填写。target_* 描述用户说的是哪个已有会议，new_* 是要改成的值\n"
        "  \"target_title\": string|null,     // 原会议名称关键词，如\"评审会\"；只说\"那个会\"为 null\n"
        "  \"target_date\": \"YYYY-MM-DD\"|null,\n"
        "  \"target_time\": \"HH:mm\"|null,\n"
        "  \"target_is_last\": boolean,       // \"刚才那个\"\"它\"等指上一个会议时为 true\n"
        "  \"new_title\": string|null,\n"
        "  \"new_date\": \"YYYY-MM-DD\"|null,\n"
        "  \"new_time\": \"HH:mm\"|null,\n"
        "  \"new_end_time\": \"HH:mm\"|null,\n"
        "  \"new_duration_minutes\": number|null,\n"
        "  \"shift_minutes\": number|null,    // 整体平移：\"推迟半小时\"=30，\"提前10分钟\"=-10\n"
        "  \"new_location\": string|null\n"
        "}\n"
        "规则：\n"
        "1. \"下周五\"指下一个自然周（周一为一周开始）的周五；\"周五\"/\"这周五\"若今天还没过指本周五。请严格参照日期对照表。\n"
        "2. 没有说上午/下午时，1~7 点按下午理解，8~12 点按上午理解。\n"
        "3. 不要猜测用户没提到的字段，保持为 null。\n"
        "4. 查询类问题（\"今天有什么会\"）intent 为 \"query\"。与会议日程无关时 intent 为 \"unknown\"。\n"
        "5. 修改已有会议（改时间、推迟、提前、改名、改地点、改提醒）intent 为 \"modify\"；取消/删除已有会议为 \"cancel\"。\n"
        "   \"明天3点开会，提前10分钟提醒\"是新建，\"把明天3点的会提前10分钟\"是修改。只填用户提到的新值。");
    return prompt;
}

QString dateContext(const QDateTime &now, const Calendar &calendar)
{
    const QString withTime = u"yyyy-MM-dd HH:mm EEEE"_s;
    const QString dayOnly = u"yyyy-MM-dd EEEE"_s;
    const QDateTime today = calendar.startOfDay(now);
    // Days since this week's Monday, whatever the calendar's first weekday.
    const int mondayOffset = (calendar.component(Calendar::Unit::Weekday, today) + 5) % 7;

    QStringList rows;
    // The first three rows carry a day word in place of a week label, even when tomorrow already
    // belongs to the next week.
    for (int k = 0; k < 21; ++k) {
        QString label;
        switch (k) {
        case 0: label = u"今天"_s; break;
        case 1: label = u"明天"_s; break;
        case 2: label = u"后天"_s; break;
        default: {
            // Counts Mondays passed since this week's Monday. On a Thursday mondayOffset is 3:
            // Sunday, k = 3, gives 6 / 7 = 0, and Monday, k = 4, gives 7 / 7 = 1, the next week.
            const int week = (k + mondayOffset) / 7;
            label = week == 0 ? u"本周"_s : week == 1 ? u"下周"_s : u"下下周"_s;
        }
        }
        const QDateTime day = calendar.addingDays(k, today);
        rows << calendar.format(dayOnly, day, "zh_CN") + u"（"_s + label + u"）"_s;
    }
    return u"当前时间："_s + calendar.format(withTime, now, "zh_CN") + u"\n日期对照表：\n"_s + rows.join(u'\n');
}

QString userPrompt(const QString &text, const QDateTime &now, const QStringList &calendarNames,
                   const Calendar &calendar)
{
    // An empty list is spelled out as unknown, so the line never ends in a blank that the model
    // would have to interpret.
    const QString names = calendarNames.isEmpty() ? u"（未知）"_s : calendarNames.join(u"、"_s);
    return dateContext(now, calendar) + u"\n可用日历："_s + names + u"\n用户指令："_s + text;
}

} // namespace LLMPromptBuilder

namespace LLMResponseDecoder {

namespace {

using ReplyFields::read;

// A decimal integer as a whole: ASCII digits after an optional sign; a
// number too large for 64 bits does not read.
std::optional<qint64> wholeInteger(QStringView piece)
{
    const bool negative = piece.startsWith(u'-');
    if (negative || piece.startsWith(u'+'))
        piece = piece.mid(1);
    if (piece.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    // The negative side reaches one further than the positive, so the smallest 64-bit value still
    // reads.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Tested before multiplying, so value never passes the limit. At 922337203685477580 a
        // further 7 is accepted for a positive number, while an 8 lowers the quotient by one and
        // is refused.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // The subtraction is done unsigned, where it wraps; negating the smallest value as a signed
    // number would overflow.
    return negative ? qint64(0 - value) : qint64(value);
}

// Pieces that are not integers are dropped rather than failing the text, so callers judge by how
// many numbers remain: 2025-03-xx leaves two and is no date. Empty pieces are skipped too.
QList<qint64> integersBetween(const QString &text, QChar separator)
{
    QList<qint64> numbers;
    for (const QString &piece : text.split(separator, Qt::SkipEmptyParts)) {
        if (const auto number = wholeInteger(piece))
            numbers << *number;
    }
    return numbers;
}

bool fitsInt(qint64 value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The number cut toward zero. Values past the range of a minute count are
// taken as unreadable rather than clamped into a wrong meeting.
std::optional<int> wholeMinutes(std::optional<double> number)
{
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // 30.9 becomes 30 and -10.5 becomes -10. The range is checked while the value is still a
    // double, because converting one that does not fit into int is undefined.
    const double whole = std::trunc(*number);
    if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(whole);
}

// The test follows the cut, so 0.5 becomes 0 and counts as no duration given.
std::optional<int> positiveMinutes(std::optional<double> number)
{
    const auto minutes = wholeMinutes(number);
    return minutes && *minutes >= 1 ? minutes : std::nullopt;
}

std::optional<DaySpec> dateOf(const std::optional<QString> &text)
{
    return text ? parseDate(*text) : std::nullopt;
}

std::optional<TimeSpec> timeOf(const std::optional<QString> &text)
{
    return text ? parseTime(*text) : std::nullopt;
}

AlarmSpec alarmOf(const Payload &payload)
{
    // An explicit refusal wins over a minute count given alongside it.
    if (payload.no_alarm.value_or(false))
        return AlarmSpec::none();
    // The sign is tested before the cut, as -0.5 would otherwise turn into 0, a reminder right at
    // the start. A real 0 passes and keeps that meaning.
    if (!payload.alarm_minutes_before || *payload.alarm_minutes_before < 0)
        return AlarmSpec::unspecified();
    const auto minutes = wholeMinutes(payload.alarm_minutes_before);
    return minutes ? AlarmSpec::minutesBefore(*minutes) : AlarmSpec::unspecified();
}

MeetingRef referenceOf(const Payload &payload)
{
    MeetingRef ref;
    ref.title = nonEmpty(payload.target_title);
    ref.day = dateOf(payload.target_date);
    ref.time = timeOf(payload.target_time);
    ref.isLast = payload.target_is_last.value_or(false);
    return ref;
}

// The fields read here are the new_ ones, apart from the shift and the alarm, which has no new_
// key and uses the same two fields as a new meeting.
MeetingChange changeOf(const Payload &payload)
{
    MeetingChange change;
    change.title = nonEmpty(payload.new_title);
    change.day = dateOf(payload.new_date);
    change.time = timeOf(payload.new_time);
    change.endTime = timeOf(payload.new_end_time);
    change.durationMinutes = positiveMinutes(payload.new_duration_minutes);
    const auto shift = wholeMinutes(payload.shift_minutes);
    // A shift of 0 moves nothing and is left unset. Negative values are kept, since -10 means ten
    // minutes earlier.
    if (shift && *shift != 0)
        change.shiftMinutes = shift;
    change.location = nonEmpty(payload.new_location);
    change.alarm = alarmOf(payload);
    return change;
}

MeetingDraft draftOf(const Payload &payload)
{
    MeetingDraft draft;
    draft.title = nonEmpty(payload.title);
    draft.day = dateOf(payload.date);
    draft.time = timeOf(payload.time);
    draft.endTime = timeOf(payload.end_time);
    draft.durationMinutes = positiveMinutes(payload.duration_minutes);
    draft.alarm = alarmOf(payload);
    // Kept as the text the model gave; it is not compared with the real calendar names here.
    draft.calendarHint = nonEmpty(payload.calendar);
    draft.location = nonEmpty(payload.location);
    draft.notes = nonEmpty(payload.notes);
    return draft;
}

} // namespace

std::optional<Payload> Payload::fromJson(const QJsonObject &object)
{
    Payload p;
    // The chain stops at the first value of the wrong type, and the partly filled payload is then
    // discarded. Keys not listed here are ignored, so a new one needs a field, a read in this
    // chain and a line in the prompt.
    const bool ok = read(object, "intent", p.intent) && read(object, "title", p.title)
        && read(object, "date", p.date) && read(object, "time", p.time) && read(object, "end_time", p.end_time)
        && read(object, "duration_minutes", p.duration_minutes)
        && read(object, "alarm_minutes_before", p.alarm_minutes_before) && read(object, "no_alarm", p.no_alarm)
        && read(object, "calendar", p.calendar) && read(object, "location", p.location)
        && read(object, "notes", p.notes) && read(object, "query_range", p.query_range)
        && read(object, "target_title", p.target_title) && read(object, "target_date", p.target_date)
        && read(object, "target_time", p.target_time) && read(object, "target_is_last", p.target_is_last)
        && read(object, "new_title", p.new_title) && read(object, "new_date", p.new_date)
        && read(object, "new_time", p.new_time) && read(object, "new_end_time", p.new_end_time)
        && read(object, "new_duration_minutes", p.new_duration_minutes)
        && read(object, "shift_minutes", p.shift_minutes) && read(object, "new_location", p.new_location);
    if (!ok)
        return std::nullopt;
    return p;
}

// Lets a model wrap its JSON in prose or a code fence. Braces are not balanced here: a stray one
// in the surrounding text widens the cut, and the parser in decode then refuses it.
std::optional<QString> extractJSON(const QString &text)
{
    const qsizetype first = text.indexOf(u'{');
    const qsizetype last = text.lastIndexOf(u'}');
    if (first < 0 || last < 0 || first >= last)
        return std::nullopt;
    return text.mid(first, last - first + 1);
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = Text::trimmingWhitespaceAndNewlines(*text);
    // Models sometimes write the word null in quotes; only this lower-case spelling is treated as
    // absent.
    if (trimmed.isEmpty() || trimmed == u"null"_s)
        return std::nullopt;
    return trimmed;
}

std::optional<DaySpec> parseDate(const QString &text)
{
    // 2025-3-7 gives 2025, 3 and 7. The hyphen is the separator, so no piece can carry a minus
    // sign.
    const QList<qint64> numbers = integersBetween(text, u'-');
    // Beyond int no calendar forms a date anyway; such a reply names no day.
    if (numbers.size() != 3 || !std::all_of(numbers.begin(), numbers.end(), fitsInt))
        return std::nullopt;
    return DaySpec::absolute(int(numbers[0]), int(numbers[1]), int(numbers[2]));
}

std::optional<TimeSpec> parseTime(const QString &text)
{
    const QList<qint64> numbers = integersBetween(text, u':');
    // 15:30:20 reads as 15 and 30, while 24:00 is refused because hours end at 23.
    if (numbers.size() < 2 || numbers[0] < 0 || numbers[0] > 23 || numbers[1] < 0 || numbers[1] > 59)
        return std::nullopt;
    return TimeSpec{int(numbers[0]), int(numbers[1]), false};
}

// The keywords must match exactly, including case. Any other text is tried as a date and otherwise
// means upcoming, so a query always gets some range.
QueryRange queryRange(const std::optional<QString> &text)
{
    if (!text)
        return QueryRange::upcoming();
    if (*text == u"today"_s)
        return QueryRange::day(DaySpec::relative(0));
    if (*text == u"tomorrow"_s)
        return QueryRange::day(DaySpec::relative(1));
    if (*text == u"this_week"_s)
        return QueryRange::thisWeek();
    if (*text == u"next_week"_s)
        return QueryRange::nextWeek();
    if (const auto day = parseDate(*text))
        return QueryRange::day(*day);
    return QueryRange::upcoming();
}

// Two kinds of failure are kept apart: nullopt means the reply could not be read, while unknown
// means it was readable but named no intent handled here.
std::optional<CommandIntent> decode(const QString &reply)
{
    const auto json = extractJSON(reply);
    if (!json)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto payload = Payload::fromJson(document.object());
    if (!payload)
        return std::nullopt;
    if (!payload->intent)
        return CommandIntent::unknown();

    // Only the case is evened out, so "Query" is accepted, but an intent with spaces around it
    // ends up as unknown.
    const QString intent = payload->intent->toLower();
    // The plain date stands in only when query_range is absent. A query_range that is present but
    // unreadable gives upcoming without a look at the date.
    if (intent == u"query"_s)
        return CommandIntent::queryMeetings(queryRange(payload->query_range ? payload->query_range : payload->date));
    if (intent == u"cancel"_s)
        return CommandIntent::cancelMeeting(referenceOf(*payload));
    if (intent == u"modify"_s)
        return CommandIntent::modifyMeeting(referenceOf(*payload), changeOf(*payload));
    if (intent == u"create"_s)
        return CommandIntent::createMeeting(draftOf(*payload));
    return CommandIntent::unknown();
}

} // namespace LLMResponseDecoder

} // namespace halvero
