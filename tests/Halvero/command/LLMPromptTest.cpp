/*
 * Covers both ends of a model call: LLMPromptBuilder writes the instructions and the date table,
 * and LLMResponseDecoder turns the reply into a CommandIntent. The small decoder helpers are
 * tested one by one, then decode is tested on whole replies. Its table separates three outcomes:
 * an absent value when the reply is not usable JSON of the right types, the unknown intent when it
 * parses but names no supported action, and a filled intent otherwise. A value of the right type
 * that makes no sense merely leaves its own field empty.
 */
#include <QTest>

#include "command/LLMPrompt.h"
#include "TestPrinting.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

// The optional types appear as test columns, which store their cells in QVariant.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<halvero::DaySpec>)
Q_DECLARE_METATYPE(std::optional<halvero::TimeSpec>)
Q_DECLARE_METATYPE(std::optional<halvero::CommandIntent>)

namespace {

void setZone(const char *zone)
{
    // Both steps are needed: the variable is set first, then tzset makes the C library take it
    // over.
    qputenv("TZ", zone);
    tzset();
}

// Treats the arguments as UTC and moves back eight hours, which is right for Shanghai's fixed
// offset in 2025. The value itself stays in UTC, so code under test has to convert it to the
// calendar's zone before it prints a date.
QDateTime shanghai(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).addSecs(-8 * 3600);
}

// The PROMPT delimiter lets the text use quotes and parentheses freely. Line breaks and
// indentation are part of the expected prompt, so reformatting this block breaks the exact
// comparison.
const char goldenSystemPrompt[] = R"PROMPT(你是一个会议日程助手，负责把用户的中文语音指令解析成 JSON。只输出 JSON，不要输出任何解释。
JSON 字段：
{
  "intent": "create" | "query" | "modify" | "cancel" | "unknown",
  "title": string|null,            // 会议主题，用户没说就为 null，不要编造
  "date": "YYYY-MM-DD"|null,       // 会议日期，用户没说就为 null
  "time": "HH:mm"|null,            // 24 小时制开始时间，用户没说就为 null
  "end_time": "HH:mm"|null,        // 用户说了结束时间才填
  "duration_minutes": number|null, // 用户说了时长才填，例如"半小时"=30
  "alarm_minutes_before": number|null, // 提前多少分钟提醒，"准时提醒"=0，没说就为 null
  "no_alarm": boolean,             // 用户明确说不要提醒时为 true
  "calendar": string|null,         // 用户指定的日历/标签名，尽量从可用日历中选择原名；没说就为 null
  "location": string|null,
  "notes": string|null,
  "query_range": "today"|"tomorrow"|"this_week"|"next_week"|"upcoming"|"YYYY-MM-DD"|null,
  // 以下只在 modify / cancel 时填写。target_* 描述用户说的是哪个已有会议，new_* 是要改成的值
  "target_title": string|null,     // 原会议名称关键词，如"评审会"；只说"那个会"为 null
  "target_date": "YYYY-MM-DD"|null,
  "target_time": "HH:mm"|null,
  "target_is_last": boolean,       // "刚才那个""它"等指上一个会议时为 true
  "new_title": string|null,
  "new_date": "YYYY-MM-DD"|null,
  "new_time": "HH:mm"|null,
  "new_end_time": "HH:mm"|null,
  "new_duration_minutes": number|null,
  "shift_minutes": number|null,    // 整体平移："推迟半小时"=30，"提前10分钟"=-10
  "new_location": string|null
}
规则：
1. "下周五"指下一个自然周（周一为一周开始）的周五；"周五"/"这周五"若今天还没过指本周五。请严格参照日期对照表。
2. 没有说上午/下午时，1~7 点按下午理解，8~12 点按上午理解。
3. 不要猜测用户没提到的字段，保持为 null。
4. 查询类问题（"今天有什么会"）intent 为 "query"。与会议日程无关时 intent 为 "unknown"。
5. 修改已有会议（改时间、推迟、提前、改名、改地点、改提醒）intent 为 "modify"；取消/删除已有会议为 "cancel"。
   "明天3点开会，提前10分钟提醒"是新建，"把明天3点的会提前10分钟"是修改。只填用户提到的新值。)PROMPT";

// Builds the meeting a modify or cancel refers to. An argument of {} leaves that part absent, as
// when the reply carries no such target key.
MeetingRef reference(std::optional<QString> title, std::optional<DaySpec> day, std::optional<TimeSpec> time,
                     bool isLast = false)
{
    MeetingRef ref;
    ref.title = title;
    ref.day = day;
    ref.time = time;
    ref.isLast = isLast;
    return ref;
}

} // namespace

class LLMPromptTest : public QObject {
    Q_OBJECT
private slots:
    // Once is enough, because no test here changes TZ; the test that needs other zones passes them
    // to the calendar by name.
    void initTestCase() { setZone("Asia/Shanghai"); }

    void systemPromptIsExact();
    void dateContextOnAWednesday();
    void dateContextWeekLabels_data();
    void dateContextWeekLabels();
    void dateContextUsesTheCalendarsZone();
    void userPrompt();

    void extractJSON_data();
    void extractJSON();
    void nonEmpty_data();
    void nonEmpty();
    void parseDate_data();
    void parseDate();
    void parseTime_data();
    void parseTime();
    void queryRange_data();
    void queryRange();
    void decode_data();
    void decode();
};

void LLMPromptTest::systemPromptIsExact()
{
    const QString prompt = LLMPromptBuilder::systemPrompt();
    QCOMPARE(prompt, QString::fromUtf8(goldenSystemPrompt));
    // The line count and the check for a trailing newline also guard the golden text itself, which
    // a stray edit could change together with the prompt.
    QCOMPARE(prompt.split(u'\n').size(), 35);
    QVERIFY(!prompt.endsWith(u'\n'));
}

void LLMPromptTest::dateContextOnAWednesday()
{
    // Two heading lines and 21 days, 15 January to 4 February. The first three days are labelled
    // by name and the others by week, which changes on Mondays: the 20th opens 下周 and the 27th
    // 下下周.
    const QString expected = u"当前时间：2025-01-15 10:30 星期三\n"
                             "日期对照表：\n"
                             "2025-01-15 星期三（今天）\n"
                             "2025-01-16 星期四（明天）\n"
                             "2025-01-17 星期五（后天）\n"
                             "2025-01-18 星期六（本周）\n"
                             "2025-01-19 星期日（本周）\n"
                             "2025-01-20 星期一（下周）\n"
                             "2025-01-21 星期二（下周）\n"
                             "2025-01-22 星期三（下周）\n"
                             "2025-01-23 星期四（下周）\n"
                             "2025-01-24 星期五（下周）\n"
                             "2025-01-25 星期六（下周）\n"
                             "2025-01-26 星期日（下周）\n"
                             "2025-01-27 星期一（下下周）\n"
                             "2025-01-28 星期二（下下周）\n"
                             "2025-01-29 星期三（下下周）\n"
                             "2025-01-30 星期四（下下周）\n"
                             "2025-01-31 星期五（下下周）\n"
                             "2025-02-01 星期六（下下周）\n"
                             "2025-02-02 星期日（下下周）\n"
                             "2025-02-03 星期一（下下周）\n"
                             "2025-02-04 星期二（下下周）"_s;
    QCOMPARE(LLMPromptBuilder::dateContext(shanghai(2025, 1, 15, 10, 30), Calendar::chinaWeek()), expected);
}

// Counts how many rows carry each week label as today moves through the week. The three named days
// use up rows of this week first and then of the next.
void LLMPromptTest::dateContextWeekLabels_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("thisWeekRows");
    QTest::addColumn<int>("nextWeekRows");
    QTest::addColumn<QString>("fourthRow");
    // Monday to Wednesday take the three day names, which leaves Thursday to Sunday as four rows
    // of this week.
    QTest::newRow("monday") << shanghai(2025, 1, 13, 8) << 4 << 7 << u"2025-01-16 星期四（本周）"_s;
    QTest::newRow("tuesday") << shanghai(2025, 1, 14, 8) << 3 << 7 << u"2025-01-17 星期五（本周）"_s;
    QTest::newRow("thursday") << shanghai(2025, 1, 16, 8) << 1 << 7 << u"2025-01-19 星期日（本周）"_s;
    QTest::newRow("friday") << shanghai(2025, 1, 17, 8) << 0 << 7 << u"2025-01-20 星期一（下周）"_s;
    // 明天 and 后天 already stand for next week's first days.
    QTest::newRow("saturday") << shanghai(2025, 1, 18, 8) << 0 << 6 << u"2025-01-21 星期二（下周）"_s;
    // 20 and 21 January are 明天 and 后天, so five days of next week remain, starting with Wednesday
    // the 22nd.
    QTest::newRow("sunday") << shanghai(2025, 1, 19, 23, 59) << 0 << 5 << u"2025-01-22 星期三（下周）"_s;
}

void LLMPromptTest::dateContextWeekLabels()
{
    QFETCH(QDateTime, now);
    QFETCH(int, thisWeekRows);
    QFETCH(int, nextWeekRows);
    QFETCH(QString, fourthRow);
    const QStringList lines = LLMPromptBuilder::dateContext(now, Calendar::chinaWeek()).split(u'\n');
    QCOMPARE(lines.size(), 23);
    // Drops the two heading lines, so row 0 is today and row 3 is the first with a week label.
    const QStringList rows = lines.mid(2);
    QCOMPARE(rows.at(3), fourthRow);
    QCOMPARE(rows.filter(u"（本周）"_s).size(), thisWeekRows);
    // The brackets are part of the search text; without them 下周 would also be found inside 下下周.
    QCOMPARE(rows.filter(u"（下周）"_s).size(), nextWeekRows);
    // Rows reaching into the third week on still say 下下周.
    QCOMPARE(rows.filter(u"（下下周）"_s).size(), 21 - 3 - thisWeekRows - nextWeekRows);
    QVERIFY(rows.last().endsWith(u"（下下周）"_s));
}

void LLMPromptTest::dateContextUsesTheCalendarsZone()
{
    // 20:00 UTC is already the next morning in Shanghai.
    const QDateTime instant(QDate(2025, 1, 15), QTime(20, 0), Qt::UTC);
    // The instant lies on Wednesday in UTC, so the heading and the first row both have to come
    // from the calendar's zone.
    QVERIFY(LLMPromptBuilder::dateContext(instant, Calendar::chinaWeek(u"Asia/Shanghai"_s))
                .startsWith(u"当前时间：2025-01-16 04:00 星期四\n日期对照表：\n2025-01-16 星期四（今天）\n"_s));
    // Across the spring change in Berlin every date comes exactly once.
    const QString berlin = LLMPromptBuilder::dateContext(QDateTime(QDate(2025, 3, 24), QTime(12, 0), Qt::UTC),
                                                         Calendar::chinaWeek(u"Europe/Berlin"_s));
    // The clock change falls on the last day of this week, so the label must switch exactly
    // between 30 and 31 March.
    QCOMPARE(berlin.count(u"2025-03-30 星期日（本周）"_s), 1);
    QCOMPARE(berlin.count(u"2025-03-31 星期一（下周）"_s), 1);
    // From 24 March, 21 rows end on 13 April; a repeated or skipped day would shift this last one.
    QVERIFY(berlin.endsWith(u"2025-04-13 星期日（下下周）"_s));
}

void LLMPromptTest::userPrompt()
{
    const Calendar calendar = Calendar::chinaWeek();
    const QDateTime now = shanghai(2025, 1, 15, 10, 30);
    const QString context = LLMPromptBuilder::dateContext(now, calendar);
    // Names are joined with 、 and the spoken text keeps its spaces and newline.
    QCOMPARE(LLMPromptBuilder::userPrompt(u" 明天三点开会 \n"_s, now, {u"工作"_s, u"家庭"_s}, calendar),
             context + u"\n可用日历：工作、家庭\n用户指令： 明天三点开会 \n"_s);
    // An empty calendar list is stated as unknown, so the line is present in every prompt.
    QCOMPARE(LLMPromptBuilder::userPrompt(u"开会"_s, now, {}, calendar),
             context + u"\n可用日历：（未知）\n用户指令：开会"_s);
}

// The result runs from the first opening brace to the last closing one, which strips prose and
// code fences while keeping nested objects whole.
void LLMPromptTest::extractJSON_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("fenced with prose") << u"好的：\n```json\n{\"a\": {\"b\": 1}}\n```\n完毕"_s
                                       << std::optional(u"{\"a\": {\"b\": 1}}"_s);
    // The span is not checked for being valid JSON here; decode refuses the same shape later when
    // it parses.
    QTest::newRow("two objects") << u"{\"a\":1} {\"b\":2}"_s << std::optional(u"{\"a\":1} {\"b\":2}"_s);
    // Both braces exist, but the last closing one comes before the first opening one, so there is
    // no span to return.
    QTest::newRow("close before open") << u"} text {"_s << std::optional<QString>();
    QTest::newRow("no close") << u"{\"a\": 1"_s << std::optional<QString>();
    QTest::newRow("empty") << QString() << std::optional<QString>();
}

void LLMPromptTest::extractJSON()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(LLMResponseDecoder::extractJSON(text), expected);
}

void LLMPromptTest::nonEmpty_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    // Trimming covers the ideographic space as well, and what is left is empty.
    QTest::newRow("blank") << std::optional(u" \n\t\u3000"_s) << std::optional<QString>();
    QTest::newRow("null in spaces") << std::optional(u"  null \n"_s) << std::optional<QString>();
    // The word null is matched after trimming and in lower case alone, so a title NULL or 无 is
    // kept as real text.
    QTest::newRow("NULL stays") << std::optional(u"NULL"_s) << std::optional(u"NULL"_s);
    QTest::newRow("无 stays") << std::optional(u"无"_s) << std::optional(u"无"_s);
    QTest::newRow("trimmed") << std::optional(u"\n 周会 "_s) << std::optional(u"周会"_s);
}

void LLMPromptTest::nonEmpty()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(LLMResponseDecoder::nonEmpty(text), expected);
}

// The text is split at dashes and must yield exactly three whole numbers. Order and meaning are
// fixed as year, month and day.
void LLMPromptTest::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<DaySpec>>("expected");
    QTest::newRow("short fields") << u"2025-1-5"_s << std::optional(DaySpec::absolute(2025, 1, 5));
    QTest::newRow("leading zeros") << u"2025-01-07"_s << std::optional(DaySpec::absolute(2025, 1, 7));
    // Impossible dates pass through unchanged. Rolling them into real ones is left to the date
    // resolver, which turns this value into 9 February 2026.
    QTest::newRow("no range check") << u"2025-13-40"_s << std::optional(DaySpec::absolute(2025, 13, 40));
    // The empty field between the doubled dashes is ignored, which leaves three numbers, and a
    // plus sign is accepted.
    QTest::newRow("plus sign, doubled dash") << u"+2025--03-01"_s << std::optional(DaySpec::absolute(2025, 3, 1));
    QTest::newRow("slashes") << u"2025/01/05"_s << std::optional<DaySpec>();
    QTest::newRow("two fields") << u"01-05"_s << std::optional<DaySpec>();
    // The third field is "05T10:00", which is not a number, so the whole date is refused.
    QTest::newRow("with a time") << u"2025-01-05T10:00"_s << std::optional<DaySpec>();
    // This helper does not trim; the leading space makes the year field unreadable.
    QTest::newRow("untrimmed") << u" 2025-01-05"_s << std::optional<DaySpec>();
    QTest::newRow("four fields") << u"2025-01-05-1"_s << std::optional<DaySpec>();
    // The year does not fit an int, and the date is refused, not wrapped.
    QTest::newRow("beyond int") << u"99999999999-01-05"_s << std::optional<DaySpec>();
}

void LLMPromptTest::parseDate()
{
    QFETCH(QString, text);
    QFETCH(std::optional<DaySpec>, expected);
    QCOMPARE(LLMResponseDecoder::parseDate(text), expected);
}

void LLMPromptTest::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<TimeSpec>>("expected");
    QTest::newRow("9:05") << u"9:05"_s << std::optional(TimeSpec{9, 5, false});
    // The first two numbers are the hour and minute, and a third is ignored.
    QTest::newRow("seconds ignored") << u"09:30:00"_s << std::optional(TimeSpec{9, 30, false});
    QTest::newRow("23:59") << u"23:59"_s << std::optional(TimeSpec{23, 59, false});
    // Hours run from 0 to 23 and minutes from 0 to 59, so midnight written as 24:00 gives nothing.
    QTest::newRow("24:00") << u"24:00"_s << std::optional<TimeSpec>();
    QTest::newRow("minute 60") << u"10:60"_s << std::optional<TimeSpec>();
    QTest::newRow("hour only") << u"9"_s << std::optional<TimeSpec>();
    // The -5 has to count as the hour and fail. If it were skipped as unreadable, 10:20 would be
    // taken instead. The oversized hour in the next row follows the same rule.
    QTest::newRow("negative hour") << u"-5:10:20"_s << std::optional<TimeSpec>();
    QTest::newRow("huge hour") << u"99999999999999:10:20"_s << std::optional<TimeSpec>();
    // A part that is not a number at all is skipped, so 9 and 30 become the hour and minute.
    QTest::newRow("words dropped") << u"at:9:30"_s << std::optional(TimeSpec{9, 30, false});
}

void LLMPromptTest::parseTime()
{
    QFETCH(QString, text);
    QFETCH(std::optional<TimeSpec>, expected);
    QCOMPARE(LLMResponseDecoder::parseTime(text), expected);
}

void LLMPromptTest::queryRange_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QueryRange>("expected");
    // Absent text and text that matches nothing both give the upcoming range, so this helper has
    // no failure result.
    QTest::newRow("absent") << std::optional<QString>() << QueryRange::upcoming();
    QTest::newRow("today") << std::optional(u"today"_s) << QueryRange::day(DaySpec::relative(0));
    QTest::newRow("tomorrow") << std::optional(u"tomorrow"_s) << QueryRange::day(DaySpec::relative(1));
    QTest::newRow("this_week") << std::optional(u"this_week"_s) << QueryRange::thisWeek();
    QTest::newRow("next_week") << std::optional(u"next_week"_s) << QueryRange::nextWeek();
    QTest::newRow("date") << std::optional(u"2025-03-01"_s) << QueryRange::day(DaySpec::absolute(2025, 3, 1));
    // Keywords are compared exactly: neither a capital letter nor a trailing space is forgiven.
    QTest::newRow("Today") << std::optional(u"Today"_s) << QueryRange::upcoming();
    QTest::newRow("untrimmed") << std::optional(u"today "_s) << QueryRange::upcoming();
    QTest::newRow("upcoming") << std::optional(u"upcoming"_s) << QueryRange::upcoming();
}

void LLMPromptTest::queryRange()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QueryRange, expected);
    QCOMPARE(LLMResponseDecoder::queryRange(text), expected);
}

void LLMPromptTest::decode_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<CommandIntent>>("expected");
    // The two expectations differ in kind: nothing means the reply could not be read, unknown
    // means it was read but asks for no supported action.
    const std::optional<CommandIntent> nothing;
    const std::optional<CommandIntent> unknown = CommandIntent::unknown();

    MeetingDraft full;
    full.title = u"产品评审"_s;
    full.day = DaySpec::absolute(2025, 1, 16);
    full.time = TimeSpec{15, 0, false};
    full.endTime = TimeSpec{16, 30, false};
    full.durationMinutes = 90;
    full.alarm = AlarmSpec::minutesBefore(10);
    full.calendarHint = u"工作"_s;
    full.location = u"三楼"_s;
    full.notes = u"带电脑"_s;
    // Covers each field used by create. The title loses its spaces and 90.9 minutes is cut to 90,
    // while the target keys and the unknown extra key leave no trace.
    QTest::newRow("create, fenced")
        << u"好的：\n```json\n{\"intent\": \"create\", \"title\": \" 产品评审 \", \"date\": \"2025-01-16\", "
           "\"time\": \"15:00\", \"end_time\": \"16:30\", \"duration_minutes\": 90.9, \"alarm_minutes_before\": 10, "
           "\"no_alarm\": false, \"calendar\": \"工作\", \"location\": \"三楼\", \"notes\": \"带电脑\", "
           "\"target_title\": \"周会\", \"target_is_last\": true, \"extra\": [1, 2]}\n```"_s
        << std::optional(CommandIntent::createMeeting(full));

    MeetingDraft titled;
    titled.title = u"NULL"_s;
    // The intent is recognised in any case, but the title rule is case-sensitive, so NULL stays a
    // title here and is dropped in the next row.
    QTest::newRow("CREATE, NULL title") << u"{\"intent\":\"CREATE\",\"title\":\"NULL\"}"_s
                                        << std::optional(CommandIntent::createMeeting(titled));
    QTest::newRow("Create, null title") << u"{\"intent\":\"Create\",\"title\":\"  null  \"}"_s
                                        << std::optional(CommandIntent::createMeeting(MeetingDraft()));
    // Case is forgiven but spaces are not, so the padded word matches no intent.
    QTest::newRow("leading space") << u"{\"intent\":\" create\"}"_s << unknown;
    QTest::newRow("delete") << u"{\"intent\":\"delete\"}"_s << unknown;
    QTest::newRow("no intent") << u"{\"title\":\"周会\"}"_s << unknown;
    QTest::newRow("null intent") << u"{\"intent\":null}"_s << unknown;

    // A number sent as a string is not converted; the wrong type makes the entire reply
    // unreadable.
    QTest::newRow("string number") << u"{\"intent\":\"create\",\"duration_minutes\":\"30\"}"_s << nothing;
    QTest::newRow("string flag") << u"{\"intent\":\"create\",\"no_alarm\":\"true\"}"_s << nothing;
    QTest::newRow("number flag") << u"{\"intent\":\"modify\",\"target_is_last\":1}"_s << nothing;
    QTest::newRow("object title") << u"{\"intent\":\"create\",\"title\":{}}"_s << nothing;
    QTest::newRow("array intent") << u"{\"intent\":[\"create\"]}"_s << nothing;
    // Even a key of another intent fails the reply when its type is wrong.
    QTest::newRow("wrong type, other intent") << u"{\"intent\":\"query\",\"new_title\":5}"_s << nothing;
    QTest::newRow("two objects") << u"{\"intent\":\"create\"} {\"intent\":\"query\"}"_s << nothing;
    // Twenty characters end just after the opening quote of the title key, so no closing brace is
    // left.
    QTest::newRow("truncated") << u"{\"intent\":\"create\",\"title\":\"周会\"}"_s.left(20) << nothing;
    QTest::newRow("close before open") << u"}{"_s << nothing;
    QTest::newRow("prose") << u"抱歉，我无法理解。"_s << nothing;

    // Each row states just what differs from an empty draft. The callback fills that in and the
    // result is wrapped as the expected create intent.
    auto draftWith = [](auto set) {
        MeetingDraft draft;
        set(draft);
        return std::optional(CommandIntent::createMeeting(draft));
    };
    // 0.5 is cut to 0, and a duration must be positive, so the field stays empty as it does for 0
    // itself.
    QTest::newRow("duration 0.5") << u"{\"intent\":\"create\",\"duration_minutes\":0.5}"_s
                                  << draftWith([](MeetingDraft &) {});
    QTest::newRow("duration 0") << u"{\"intent\":\"create\",\"duration_minutes\":0}"_s
                                << draftWith([](MeetingDraft &) {});
    // Too large for 64 bits, yet it is still a number, so it empties the field and does not refuse
    // the reply.
    QTest::newRow("duration beyond int64") << u"{\"intent\":\"create\",\"duration_minutes\":1e300}"_s
                                           << draftWith([](MeetingDraft &) {});
    // An explicit refusal of alarms is stored as its own value, distinct from an absent alarm, and
    // overrides the minutes.
    QTest::newRow("no alarm wins") << u"{\"intent\":\"create\",\"no_alarm\":true,\"alarm_minutes_before\":10}"_s
                                   << draftWith([](MeetingDraft &d) { d.alarm = AlarmSpec::none(); });
    QTest::newRow("alarm -5") << u"{\"intent\":\"create\",\"alarm_minutes_before\":-5}"_s
                              << draftWith([](MeetingDraft &) {});
    // Cutting -0.5 to 0 before looking at the sign would turn it into an alarm at the start, which
    // is what the next row expects for 0.
    QTest::newRow("alarm -0.5") << u"{\"intent\":\"create\",\"alarm_minutes_before\":-0.5}"_s
                                << draftWith([](MeetingDraft &) {});
    QTest::newRow("alarm 0") << u"{\"intent\":\"create\",\"alarm_minutes_before\":0}"_s
                             << draftWith([](MeetingDraft &d) { d.alarm = AlarmSpec::minutesBefore(0); });
    // Both values are strings, as required, but neither can be parsed, so they are left out and
    // the title survives.
    QTest::newRow("bad fields stay empty")
        << u"{\"intent\":\"create\",\"title\":\"周会\",\"date\":\"2025/01/05\",\"time\":\"24:00\"}"_s
        << draftWith([](MeetingDraft &d) { d.title = u"周会"_s; });

    // With no query range the plain date is used for the query.
    QTest::newRow("query by date") << u"{\"intent\":\"query\",\"query_range\":null,\"date\":\"2025-03-01\"}"_s
                                   << std::optional(CommandIntent::queryMeetings(
                                          QueryRange::day(DaySpec::absolute(2025, 3, 1))));
    QTest::newRow("query, nothing") << u"{\"intent\":\"query\"}"_s
                                    << std::optional(CommandIntent::queryMeetings(QueryRange::upcoming()));
    // A range that is present but not recognised gives upcoming; the date is not consulted as a
    // fallback.
    QTest::newRow("query Today") << u"{\"intent\":\"query\",\"query_range\":\"Today\",\"date\":\"2025-03-01\"}"_s
                                 << std::optional(CommandIntent::queryMeetings(QueryRange::upcoming()));
    QTest::newRow("query range date") << u"{\"intent\":\"Query\",\"query_range\":\"2025-03-01\"}"_s
                                      << std::optional(CommandIntent::queryMeetings(
                                             QueryRange::day(DaySpec::absolute(2025, 3, 1))));

    MeetingChange change;
    change.title = u"预算评审"_s;
    change.day = DaySpec::absolute(2025, 1, 17);
    change.time = TimeSpec{9, 30, false};
    change.endTime = TimeSpec{10, 0, false};
    change.durationMinutes = 45;
    change.shiftMinutes = -10;
    change.location = u"线上"_s;
    change.alarm = AlarmSpec::minutesBefore(5);
    // The target keys fill the reference and the new ones the change, while the alarm key is
    // shared with create. Fractions are cut toward zero, so 45.5 becomes 45 and -10.5 becomes -10.
    // The plain title, date and notes are ignored for modify.
    QTest::newRow("modify, everything")
        << u"{\"intent\":\"modify\",\"target_title\":\"评审会\",\"target_date\":\"2025-01-16\","
           "\"target_time\":\"15:00\",\"target_is_last\":false,\"new_title\":\"预算评审\","
           "\"new_date\":\"2025-01-17\",\"new_time\":\"09:30\",\"new_end_time\":\"10:00\","
           "\"new_duration_minutes\":45.5,\"shift_minutes\":-10.5,\"new_location\":\"线上\","
           "\"alarm_minutes_before\":5,\"title\":\"周会\",\"date\":\"2025-02-01\",\"notes\":\"x\"}"_s
        << std::optional(CommandIntent::modifyMeeting(
               reference(u"评审会"_s, DaySpec::absolute(2025, 1, 16), TimeSpec{15, 0, false}), change));

    MeetingChange shifted;
    shifted.shiftMinutes = 30;
    // A reply without target keys still decodes, with an empty reference; finding the meeting is
    // not the decoder's task.
    QTest::newRow("shift 30.5, no target") << u"{\"intent\":\"modify\",\"shift_minutes\":30.5}"_s
                                           << std::optional(CommandIntent::modifyMeeting(MeetingRef(), shifted));
    // A shift of 0 counts as no shift, so the change stays empty. The flag alone makes up the
    // reference.
    QTest::newRow("shift 0") << u"{\"intent\":\"modify\",\"shift_minutes\":0,\"target_is_last\":true}"_s
                             << std::optional(CommandIntent::modifyMeeting(
                                    reference({}, {}, {}, true), MeetingChange()));
    // Cancel keeps the target and nothing else, even when the reply also describes changes.
    QTest::newRow("cancel ignores changes")
        << u"{\"intent\":\"cancel\",\"target_title\":\"周会\",\"new_title\":\"x\",\"shift_minutes\":30}"_s
        << std::optional(CommandIntent::cancelMeeting(reference(u"周会"_s, {}, {})));
}

void LLMPromptTest::decode()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<CommandIntent>, expected);
    // Compares whole optionals, so a refused reply and an unknown intent cannot pass for each
    // other.
    QCOMPARE(LLMResponseDecoder::decode(reply), expected);
}

// No application object is created. The .moc include that follows is needed because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(LLMPromptTest)
#include "LLMPromptTest.moc"
