#include "command/LocalIntentParser.h"
#include "command/LocalIntentParserNumbers.h"

#include "text/RegexCache.h"
#include "text/Text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvero {

using namespace intentnumbers;

namespace {

using Groups = TextScanner::Match;

const QString lastCreatedPattern = u"(刚才|刚刚|刚建|刚加|刚创建|刚添加|刚说|上一个|最后一个|这个|那个|它)"_s;
const QString amountPattern = u"(\\d+(?:\\.\\d+)?|半)(个半|个)?(分钟|分|小时|钟头|天)"_s;
const QString reminderOffPattern =
    u"(提醒|闹钟)(关掉|关了|去掉|取消|不要了|删掉)|(取消|关掉|关闭|去掉|删掉)(设置?)?(提醒|闹钟)"_s;

// The patterns that read a lazy prefix up to a verb and the rest to the end
// first check that the text is one line: otherwise a line break late in a
// long text would be met again from every verb before it.

// Cancelling
const QString alarmOffFirstPattern = u"(取消|关掉|关闭|去掉|删掉|不要|不用)(设置?)?(提醒|闹钟)"_s;
const QString alarmOffLastPattern = u"(提醒|闹钟)(取消|关掉|关了|去掉|删掉|不要了)"_s;
const QString cancelVerbFirstPattern =
    u"^(那就|那|就|还是|嗯|好的|好|请|麻烦|帮我|帮忙|给我|你|我想|我要|想|要|能不能|可以|能)*(把|将)?(取消|删除|删掉|删了|去掉|撤掉|撤销|推掉|不开了|取消掉|作废)(掉|了)?(.*)$"_s;
const QString cancelVerbLastPattern =
    u"^(?=.*$)(.+?)(给我|帮我)?(取消|删除|删掉|删了|去掉|撤掉|撤销|推掉|不开了|取消掉|作废)(掉|吧|了|掉吧|了吧)*[。.!！]?$"_s;

// Changing
const QString laterPattern =
    u"^(?=.*$)(.*?)(推迟|延后|延迟|顺延|往后推|往后挪|往后延|向后推|向后挪|晚)了?((\\d+(?:\\.\\d+)?|半)(个半|个)?(分钟|分|小时|钟头|天))(.*)$"_s;
// The rest after the amount must not name a reminder; it is checked one
// character at a time as the rest is read, since a look-ahead over the whole
// rest at every 提前 would read a long text once per 提前 in it.
const QString earlierPattern =
    u"^(?=.*$)(.*?)(提前|提早|往前挪|往前推|向前挪|向前推|早)了?((\\d+(?:\\.\\d+)?|半)(个半|个)?(分钟|分|小时|钟头|天))((?:(?!(提醒|通知|叫)).)*)$"_s;
const QString resizePattern = u"^(.*?)(延长|加长|多开|缩短|减少|少开)了?("_s + amountPattern + u")"_s;
const QString renameFieldPattern = u"^(?=.*$)(.*?)(?:的)?(?:标题|名字|名称|主题|题目)(?:改成|改为|换成|改叫|叫|改)(.+)$"_s;
const QString renameVerbPattern = u"^(?=.*$)(.*?)(?:改名|重命名|更名)(?:为|成|叫)?(.+)$"_s;
const QString placePattern = u"^(?=.*$)(.*?)(?:的)?(?:地点|地址|会议室|位置)(?:改成|改为|改到|换成|换到|改在|挪到|定在|改)(.+)$"_s;
const QString reminderWordPattern = u"(提醒|闹钟)"_s;
const QString reminderChangeTest =
    u"^(把|将)|提醒(改|换|调|设成|设为)|(改|换|调)(成|为|到)?(提前|准时)|"_s + reminderOffPattern;
const QString reminderRefPattern = u"^(.*?)(?:的)?(?:提醒|闹钟|提前|准时|不要|不用|取消|关掉|关闭|去掉|删掉|改)"_s;
const QString moveToPattern =
    u"^(?=.*$)(.*?)(改到|改在|改成|改为|调到|调整到|调整为|调成|挪到|移到|换到|换成|推到|推迟到|延后到|延期到|顺延到|提前到|放到|定到|定在|改至|改(?=\\d|明|后|今|下|上|周|星期|礼拜|大后))(.*)$"_s;
const QString changeWithoutTargetPattern =
    u"^(.*?)(?:的)?(?:时间)?(?:要|需要|得)?(?:改一下|改下|调一下|调整一下|换个时间|改个时间|改时间|调整时间|重新安排)"_s;

const QStringList shorteningVerbs = {u"缩短"_s, u"减少"_s, u"少开"_s};
const QStringList placingVerbs = {u"放到"_s, u"定到"_s, u"定在"_s};
const QStringList renamingVerbs = {u"改成"_s, u"改为"_s, u"换成"_s};

// Reference phrases
const QString refFieldTailPattern = u"(的)?(时间|开始时间|日期|标题|名字|地点|提醒)?(往后|往前|向后|向前)?$"_s;
// The longest text refFieldTailPattern matches (的开始时间往后), plus the two
// units of a final line end that $ may stand before.
constexpr qsizetype longestFieldTail = 7 + 2;
// A trailing run of 的 from its first 的 only (starting inside the run finds
// nothing new and reads it again).
const QString refTitleEdgesPattern = u"^(的|在|是)+|(?<!的)(的)+$"_s;
const QString refGenericWordPattern = u"^(会议|会|日程|安排|活动|事情|事)$"_s;
const QString refGenericMeetingPattern = u"^的?(会议|会|日程|安排)$"_s;
const QString barePlacePattern =
    u"^((?:.{2,20}?)?(?:会议室|楼|室|厅|中心|大厦|园区|线上|腾讯会议|飞书|zoom|Zoom))[。.]?$"_s;

bool contains(const QString &pattern, const QString &text)
{
    return Regex::matches(pattern, text);
}

// The first match of a pattern; a group's text is cut only when it is read.
std::optional<Groups> firstGroups(const QString &pattern, const QString &text)
{
    auto spans = Regex::firstSpans(pattern, text);
    if (!spans)
        return std::nullopt;
    return Groups(text, std::move(*spans));
}

QString group(const Groups &g, int n)
{
    return g.value(n).value_or(QString());
}

// Whole minutes of a spoken amount; nullopt when too large to be meant, which
// makes the step that read it decline.
std::optional<int> amountMinutes(std::optional<QStringView> amount, std::optional<QStringView> half,
                                 std::optional<QStringView> unit)
{
    const double value = amount == QStringView(u"半") ? 0.5 : readDecimal(amount).value_or(0);
    double factor = 1;
    if (unit == QStringView(u"小时") || unit == QStringView(u"钟头"))
        factor = 60;
    else if (unit == QStringView(u"天"))
        factor = 1440;
    const double extra = half == QStringView(u"个半") ? 0.5 : 0;
    return toMinutes(factor * (value + extra));
}

QString trimming(const QString &text, QStringView characters)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start)))
        ++start;
    while (end > start && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A reference without the field and direction words at its end. Every
// part of the pattern is optional, so a search from the start makes the
// engine try it at every position of the reference, and that was a third of
// an edit sentence's time; a match ends at the end, so it starts among the
// last few units.
QString withoutFieldTail(const QString &reference)
{
    const qsizetype from = std::max<qsizetype>(0, reference.size() - longestFieldTail);
    const auto tail = Regex::firstMatch(refFieldTailPattern, reference, from);
    // Past a match at the end only empty ones are left, and they cut nothing.
    if (!tail || tail->end(0) <= tail->start(0))
        return reference;
    return reference.left(tail->start(0)) + reference.mid(tail->end(0));
}

CommandIntent modify(const QString &reference, const MeetingChange &change,
                     std::optional<MeetingRef> alreadyRead = std::nullopt)
{
    return CommandIntent::modifyMeeting(alreadyRead ? std::move(*alreadyRead) : LocalIntentParser::parseRef(reference),
                                        change);
}

// A reference before a change verb must be about a meeting that exists:
// either it points at one, or it names a title, day, time or period, and it
// never asks for a new meeting. Where deciding needed the reference read,
// `read` keeps the reading for the change that follows.
bool acceptsReference(const QString &reference, const QString &createVerbPattern, std::optional<MeetingRef> &read)
{
    if (!reference.isEmpty() && !LocalIntentParser::referencesExisting(reference)) {
        read = LocalIntentParser::parseRef(reference);
        if (read->isEmpty())
            return false;
    }
    return !contains(createVerbPattern, reference);
}

} // namespace

const QString LocalIntentParser::refLead =
    u"^(那就|那|就|还是|嗯|好的|好|请|麻烦|帮我|帮忙|给我|你|我想|我要|想|要|能不能|可以|能)*(把|将)?"_s;

std::optional<CommandIntent> LocalIntentParser::parseCancelEdit(const QString &text)
{
    // Switching a reminder off is a change, not a cancellation.
    if (contains(alarmOffFirstPattern, text) || contains(alarmOffLastPattern, text))
        return std::nullopt;

    QString reference;
    if (const auto g = firstGroups(cancelVerbFirstPattern, text))
        reference = group(*g, 5);
    else if (const auto g = firstGroups(cancelVerbLastPattern, text))
        reference = group(*g, 1);
    else
        return std::nullopt;

    MeetingRef ref = parseRef(reference);
    if (ref.isEmpty() && !ref.isLast) {
        // A bare 撤销 undoes the meeting just made; a bare 取消 is more
        // likely an answer to a question than a cancellation.
        if (!contains(u"^撤销"_s, text))
            return std::nullopt;
        ref.isLast = true;
    }
    return CommandIntent::cancelMeeting(ref);
}

std::optional<CommandIntent> LocalIntentParser::parseModify(const QString &text)
{
    const QString t = TextNormalizer::convertNumerals(text);

    if (const auto g = firstGroups(laterPattern, t)) {
        if (const auto m = amountMinutes(g->view(4), g->view(5), g->view(6))) {
            MeetingChange change;
            change.shiftMinutes = *m;
            return modify(group(*g, 1), change);
        }
    }

    if (const auto g = firstGroups(earlierPattern, t)) {
        const QString reference = group(*g, 1);
        const bool aboutReminder = contains(reminderWordPattern, reference);
        const bool pointsElsewhere = !reference.isEmpty() && !referencesExisting(reference);
        const auto m = amountMinutes(g->view(4), g->view(5), g->view(6));
        if (!aboutReminder && !pointsElsewhere && m) {
            MeetingChange change;
            change.shiftMinutes = -*m;
            return modify(reference, change);
        }
    }

    if (const auto g = firstGroups(resizePattern, t)) {
        if (const auto m = amountMinutes(g->view(4), g->view(5), g->view(6))) {
            MeetingChange change;
            change.durationDelta = shorteningVerbs.contains(group(*g, 2)) ? -*m : *m;
            return modify(group(*g, 1), change);
        }
    }

    auto rename = firstGroups(renameFieldPattern, t);
    if (!rename)
        rename = firstGroups(renameVerbPattern, t);
    if (rename) {
        MeetingChange change;
        change.title = cleanNewTitle(group(*rename, 2));
        return modify(group(*rename, 1), change);
    }

    if (const auto g = firstGroups(placePattern, t)) {
        MeetingChange change;
        const QString location = trimming(group(*g, 2), u"。.!！吧");
        if (!location.isEmpty())
            change.location = location;
        return modify(group(*g, 1), change);
    }

    if (contains(reminderWordPattern, t) && contains(reminderChangeTest, t)) {
        TextScanner scanner{t};
        AlarmSpec alarm = extractAlarm(scanner);
        if (alarm.isUnspecified() && contains(reminderOffPattern, t))
            alarm = AlarmSpec::none();
        if (!alarm.isUnspecified()) {
            if (const auto g = firstGroups(reminderRefPattern, t)) {
                MeetingChange change;
                change.alarm = alarm;
                return modify(group(*g, 1), change);
            }
        }
    }

    if (const auto g = firstGroups(moveToPattern, t)) {
        const QString reference = group(*g, 1);
        const QString verb = group(*g, 2);
        // 放到明天下午 with nothing pointing back more likely places a new meeting.
        if (placingVerbs.contains(verb) && !referencesExisting(reference))
            return std::nullopt;
        std::optional<MeetingRef> ref;
        if (!acceptsReference(reference, createVerbPattern, ref))
            return std::nullopt;
        MeetingChange change = parseChange(group(*g, 3));
        if (change.isEmpty() && renamingVerbs.contains(verb))
            change.title = cleanNewTitle(group(*g, 3));
        return modify(reference, change, std::move(ref));
    }

    if (const auto g = firstGroups(changeWithoutTargetPattern, t)) {
        const QString reference = group(*g, 1);
        std::optional<MeetingRef> ref;
        if (!acceptsReference(reference, createVerbPattern, ref))
            return std::nullopt;
        // No new value yet: the dialogue asks for it.
        return modify(reference, MeetingChange(), std::move(ref));
    }
    return std::nullopt;
}

MeetingRef LocalIntentParser::parseRef(const QString &text)
{
    static const QString requiredPeriodPattern = periodPattern.chopped(1); // the word must be there
    QString s = TextNormalizer::basic(text);
    s = Regex::replace(refLead, s, QString());
    s = withoutFieldTail(s);

    MeetingRef ref;
    ref.isLast = contains(lastCreatedPattern, s);
    if (ref.isLast)
        s = Regex::replace(lastCreatedPattern, s, QString());

    TextScanner scanner{s};
    const DayReading day = extractDay(scanner);
    ref.day = day.day;
    if (const auto time = extractTime(scanner, day.period)) {
        // The clock time already fixes the part of the day.
        ref.time = time->start;
    } else {
        ref.period = day.period;
        if (const auto g = scanner.consume(requiredPeriodPattern)) {
            if (const auto spoken = period(g->view(1)))
                ref.period = spoken;
        }
    }

    QString title = scanner.residualSegments().join(QString());
    title = Regex::replace(refTitleEdgesPattern, title, QString());
    title = Regex::replace(refGenericWordPattern, title, QString());
    title = Regex::replace(refGenericMeetingPattern, title, QString());
    if (Text::graphemeCount(title) >= 2 && !genericTitles().contains(title))
        ref.title = title;
    return ref;
}

MeetingChange LocalIntentParser::parseChange(const QString &text)
{
    const QString t = TextNormalizer::convertNumerals(TextNormalizer::basic(text));
    if (const auto intent = parseModify(t)) {
        if (const auto *modifying = intent->as<CommandIntent::ModifyMeeting>(); modifying && !modifying->change.isEmpty())
            return modifying->change;
    }

    const MeetingDraft draft = parseDraft(t, {});
    MeetingChange change;
    change.day = draft.day;
    change.time = draft.time;
    change.endTime = draft.endTime;
    change.durationMinutes = draft.durationMinutes;
    change.location = draft.location;
    change.alarm = draft.alarm;

    // A bare place as the whole answer (3楼会议室, 线上). The place word alone
    // counts when it has two characters or more, so that 线上 or 腾讯会议 is
    // read while 楼 or 3楼 still is not.
    if (change.isEmpty()) {
        if (const auto g = firstGroups(barePlacePattern, t)) {
            const QString place = group(*g, 1);
            if (Text::graphemeCount(place) >= 2)
                change.location = place;
        }
    }
    return change;
}

int LocalIntentParser::minutes(const std::optional<QString> &amount, const std::optional<QString> &half,
                               const std::optional<QString> &unit)
{
    return amountMinutes(amount, half, unit).value_or(0);
}

bool LocalIntentParser::referencesExisting(const QString &text)
{
    static const QString pointsBack = u"^(把|将)|"_s + lastCreatedPattern + u"|的.{0,10}会|(?<![开个约])会$|会议$"_s;
    if (contains(createVerbPattern, text))
        return false;
    return contains(pointsBack, text);
}

std::optional<QString> LocalIntentParser::cleanNewTitle(const QString &text)
{
    const QString title = trimming(text, u" “”\"「」『』《》。.!！吧了");
    if (title.isEmpty())
        return std::nullopt;
    return Text::graphemePrefix(title, 30);
}

} // namespace halvero
