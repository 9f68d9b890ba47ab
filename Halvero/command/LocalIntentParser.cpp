#include "command/LocalIntentParser.h"

#include "text/RegexCache.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

const QString queryWordPattern =
    u"(有什么|有哪些|有几个|有多少|有没有|有会|有.{0,4}吗|查|看看|看一下|看下|列出|列一下|是什么|怎么安排|都有)"_s;
const QString queryObjectPattern = u"(会|日程|安排|行程|计划)"_s;
const QString nextWeekPattern = u"下(个)?(周|星期|礼拜)"_s;
const QString thisWeekPattern = u"(本|这)(个)?(周|星期|礼拜)"_s;

const QString cancelLeadingPattern = u"^(算了|取消|不用了|不要了|不加了|没事了|停|停止|退出|不了|别加了)"_s;
const QString cancelWholePattern = u"^(不要|不添加|不加|不)[。.!！吧]?$"_s;
const QString cancelAnywherePattern = u"(算了吧|取消吧|不用了|先不加了)"_s;

const QString quotedTitlePattern = u"[“\"「『《]([^”\"」』》]{1,30})[”\"」』》]"_s;
const QString namedPlacePattern = u"(?:地点|地址|位置)(?:是|为|在|:)?([^\u2063，,。！!？?]{1,20})"_s;
const QString placeAfterZaiPattern =
    u"在([^\u2063，,。！!？?在]{0,12}?(?:会议室|办公室|会客室|号楼|楼|室|厅|馆|中心|咖啡|餐厅|酒店|公司|工位|大厦|园区|校区))"_s;

const QString newMeetingWordsPattern =
    u"(添加|创建|新建|新增|安排|加个|加1个|加一个|约|预约|预定|预订|订个|设置|设个|记一下|提醒我|开会|会议|会$|个会|日程|评审|面试|沟通|讨论|例会|周会|电话|见面|拜访|培训|分享|复盘)"_s;

// Longer than any command anyone says or types, in UTF-16 units.
constexpr qsizetype longestEditCommand = 2000;

bool contains(const QString &pattern, const QString &text)
{
    return Regex::matches(pattern, text);
}

// Reads a draft from a text that is already normalised.
MeetingDraft readDraft(const QString &text, const QStringList &calendarNames)
{
    using P = LocalIntentParser;
    TextScanner scanner{text};
    MeetingDraft draft;

    // Quotes first: whatever stands inside them is the title, even 明天 or 3点.
    std::optional<QString> quotedTitle;
    if (const auto g = scanner.consume(quotedTitlePattern))
        quotedTitle = g->value(1);

    const P::DayReading day = P::extractDay(scanner);
    draft.day = day.day;
    // Before the time and the duration, so that 提前30分钟提醒 is a reminder.
    draft.alarm = P::extractAlarm(scanner);
    if (const auto time = P::extractTime(scanner, day.period)) {
        draft.time = time->start;
        draft.endTime = time->end;
    }
    draft.durationMinutes = P::extractDuration(scanner);
    draft.calendarHint = P::extractCalendar(scanner, calendarNames);

    // A place is named (地点, 地址, 位置) or said after 在.
    if (std::any_of(scanner.text.cbegin(), scanner.text.cend(),
                    [](QChar c) { return c == u'地' || c == u'置' || c == u'在'; })) {
        if (const auto g = scanner.consume(namedPlacePattern))
            draft.location = g->value(1);
        else if (const auto g = scanner.consume(placeAfterZaiPattern))
            draft.location = g->value(1);
    }

    draft.title = quotedTitle ? quotedTitle : P::extractTitle(scanner);
    return draft;
}

} // namespace

const QString LocalIntentParser::createVerbPattern =
    u"(添加|创建|新建|新增|加个|加1个|加一个|安排1?个|安排一个|预约|预定|预订|约个|约1个|约一个|帮我加|帮我约|帮我安排)"_s;

bool LocalIntentParser::isQuery(const QString &text)
{
    // 帮我安排一个会 asks for a meeting, not about meetings.
    if (contains(createVerbPattern, text))
        return false;
    return contains(queryWordPattern, text) && contains(queryObjectPattern, text);
}

QueryRange LocalIntentParser::parseQueryRange(const QString &text)
{
    TextScanner scanner{text};
    if (const auto day = extractDay(scanner).day)
        return QueryRange::day(*day);
    if (contains(nextWeekPattern, text))
        return QueryRange::nextWeek();
    if (contains(thisWeekPattern, text))
        return QueryRange::thisWeek();
    return QueryRange::upcoming();
}

MeetingDraft LocalIntentParser::parseDraft(const QString &text, const QStringList &calendarNames)
{
    return readDraft(TextNormalizer::basic(text), calendarNames);
}

bool LocalIntentParser::isCancel(const QString &answer)
{
    const QString t = TextNormalizer::basic(answer);
    return contains(cancelLeadingPattern, t) || contains(cancelWholePattern, t) || contains(cancelAnywherePattern, t);
}


CommandIntent LocalIntentParser::parse(const QString &text, const QStringList &calendarNames)
{
    const QString t = TextNormalizer::basic(text);
    // A sentence that reads two ways is a cancellation before a change, a
    // change before a question and a question before a new meeting.
    // A pasted text of thousands of characters is no spoken edit of a meeting,
    // and the edit grammar reads such a text once for every verb in it.
    if (t.size() <= longestEditCommand) {
        if (auto intent = parseCancelEdit(t))
            return *intent;
        if (auto intent = parseModify(t))
            return *intent;
    }
    if (isQuery(t))
        return CommandIntent::queryMeetings(parseQueryRange(t));
    MeetingDraft draft = readDraft(t, calendarNames);
    // A title, duration or place alone is no new meeting unless the sentence
    // says it is one.
    if (!draft.day && !draft.time && !contains(newMeetingWordsPattern, t))
        return CommandIntent::unknown();
    return CommandIntent::createMeeting(std::move(draft));
}

} // namespace halvero
