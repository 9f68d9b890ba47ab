/*
 * Checks the grammar that turns a sentence into a meeting draft or a command. One target parses a
 * draft and then calls the single extractors on a scanner; the other parses a full intent, checks
 * the variant that came back and then tries the readers for follow-up answers. Both pass their
 * times and drafts through two helpers that abort on impossible values. A sentence that is not
 * understood is no failure.
 */
#include "FuzzRegistry.h"

#include "command/LocalIntentParser.h"
#include "text/Text.h"

#include <cstdlib>

using namespace halvero;

FUZZ_DICTIONARY(meetingWords, u"下下个", u"周末", u"礼拜", u"星期", u"大后天", u"今晚", u"明早", u"天后", u"月",
                u"日", u"2026年", u"3/5", u"1.5", u"上午", u"中午", u"凌晨", u"晚上", u"到", u"至", u"-", u"结束",
                u"开始", u"点钟", u"時", u"1刻", u"整", u"24", u"个半", u"钟头", u"小时", u"提醒我", u"不用提醒",
                u"准时", u"前", u"设置", u"持续", u"左右", u"放到", u"日历", u"标签", u"里", u"我的", u"默认",
                u"主题是", u"叫做", u"关于", u"的会", u"在", u"会议室", u"地点是", u"“", u"”", u"「", u"》",
                u"帮我约个", u"开发", u"吧", u"算了", u"不要", u"把", u"取消", u"撤销", u"删掉", u"推迟", u"提前",
                u"延长", u"缩短", u"标题改成", u"地点改成", u"改到", u"放到", u"改一下", u"刚才那个", u"有什么会",
                u"下周", u"这周", u"线上", u"《", u"重命名为");

namespace {

// An unset time passes. 23:59 is the last value accepted, so 24:00 has to be converted or dropped
// earlier.
void checkTime(const std::optional<TimeSpec> &time)
{
    // Every clock time the grammar hands on must be a real time of day.
    if (time && (time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59))
        std::abort();
}

// A missing title must be left unset; one that is set but empty aborts.
void checkDraft(const MeetingDraft &draft)
{
    checkTime(draft.time);
    checkTime(draft.endTime);
    if (draft.title && draft.title->isEmpty())
        std::abort();
}

} // namespace

FUZZ_TARGET(LocalIntentParserDraft)
{
    // Cutting the names from the sentence itself makes matches likely. Short inputs give odd
    // names: with two units, left(4) is the whole input and mid(2, 3) is empty.
    const QStringList calendars = {input.left(4), QStringLiteral("工作"), input.mid(2, 3)};
    const MeetingDraft draft = LocalIntentParser::parseDraft(input, calendars);
    checkDraft(draft);
    // Reading is normalising first: a normalised sentence reads the same.
    if (LocalIntentParser::parseDraft(TextNormalizer::basic(input), calendars) != draft)
        std::abort();
    LocalIntentParser::isCancel(input);

    // The readers one by one, as the to-do rules call them.
    TextScanner scanner{TextNormalizer::basic(input)};
    // The day is read first because the period found with it is one of the three hints tried on
    // the time reader.
    const auto day = LocalIntentParser::extractDay(scanner);
    for (auto period : {std::optional<DayPeriod>(), std::optional<DayPeriod>(DayPeriod::morning), day.period}) {
        // Each hint gets its own copy, so text taken out by one attempt is still there for the
        // next and for the readers after the loop.
        TextScanner copy = scanner;
        if (const auto time = LocalIntentParser::extractTime(copy, period)) {
            checkTime(time->start);
            checkTime(time->end);
        }
    }
    LocalIntentParser::extractAlarm(scanner);
    LocalIntentParser::extractDuration(scanner);
    LocalIntentParser::extractCalendar(scanner, {input});
    LocalIntentParser::extractTitle(scanner);
}

FUZZ_TARGET(LocalIntentParserParse)
{
    const CommandIntent intent = LocalIntentParser::parse(input, {QStringLiteral("工作"), input.right(3)});
    if (const auto *create = intent.as<CommandIntent::CreateMeeting>())
        checkDraft(create->draft);
    if (const auto *change = intent.as<CommandIntent::ModifyMeeting>()) {
        checkTime(change->ref.time);
        checkTime(change->change.time);
        checkTime(change->change.endTime);
    }
    if (const auto *cancel = intent.as<CommandIntent::CancelMeeting>())
        checkTime(cancel->ref.time);
    // What the dialogue calls on its own with a follow-up answer.
    const MeetingChange change = LocalIntentParser::parseChange(input);
    checkTime(change.time);
    checkTime(change.endTime);
    checkTime(LocalIntentParser::parseRef(input).time);
    // The cleaner may refuse a title, but one it hands back is limited to 30 graphemes.
    if (const auto title = LocalIntentParser::cleanNewTitle(input); title && Text::graphemeCount(*title) > 30)
        std::abort();
    LocalIntentParser::referencesExisting(input);
}
