#include "command/LocalIntentParser.h"

#include "text/RegexCache.h"
#include "text/Text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

// Every negated class starts with the scanner's marker, so that a capture
// never runs across a piece an earlier reader consumed.
const QString calendarVerbs =
    u"(?:放到|放在|放进|加到|添加到|加入到?|记到|记在|存到|存在|写到|建在|建到|创建在|创建到|保存到|用|到|在|进)"_s;
const QString optionalContainer = u"(?:日历|标签|分类)?(?:里面|里|中|下面|下)?"_s;
const QString requiredContainer = u"(?:日历|标签|分类)(?:里面|里|中|下面|下)?"_s;

const QList<QString> &spokenCalendarPatterns()
{
    static const QList<QString> patterns = {
        u"(?:放到|放在|放进|加到|添加到|加入到?|记到|记在|存到|存在|写到|建在|建到|创建在|创建到|保存到|选|用|到|在|进)(?:我的)?([^\u2063，,。.!！?？、的]{1,8}?)(?:日历|日程表|标签|分类)(?:里面|里|中|下面|下)?"_s,
        u"(?:日历|标签|分类)(?:是|为|选|用)([^\u2063，,。.!！?？、]{1,8})"_s,
        u"(?:^|[，,。])(?:我的)?([^\u2063，,。.!！?？、的]{1,6}?)(?:日历|日程表|标签|分类)(?:里面|里|中|下面|下)?"_s,
    };
    return patterns;
}

const QString namedTitlePattern = u"(?:主题|标题|名称|名字|题目|内容)(?:是|为|叫|:)([^\u2063，,。！!？?]{1,30})"_s;
const QString calledTitlePattern = u"(?:叫做|名叫|名为|就叫)([^\u2063，,。！!？?]{1,30})"_s;
const QString aboutTitlePattern = u"关于([^\u2063，,。！!？?]{1,20}?)的(会议|会|讨论|沟通)"_s;

const QString leadingFiller =
    u"^(请|麻烦|帮我|帮忙|给我|替我|为我|我要|我想|我需要|需要|我得|你|帮|给|添加|创建|新建|新增|安排|预约|预定|预订|设置|设定|设个|记一下|记录|加上|加个|约个|建个|订个|1个|一个|一场|1场|一下|提醒我|提醒|通知我|叫我|预计|预估|大概|大约|持续|时长|时间是|时间为|开始|结束|日程|日历|在|是)+"_s;
// A run of fillers is taken from its first word: one that follows another
// filler is never where the leftmost match starts, and trying it there reads
// the rest of the run again for each of its words.
const QString trailingFiller =
    u"(?<!开始|结束|左右|一下|提醒我|提醒|的时候|吧|吗|呢|啊|哦|哈|呀|了)(开始|结束|左右|一下|提醒我|提醒|的时候|吧|吗|呢|啊|哦|哈|呀|了)+$"_s;
const QString meetingVerbs = u"^(召开|参加|进行|举行|开(?![发放展源工]))"_s;
const QString leadingParticles = u"^(的|和你|在|是|到|于)"_s;

// The two patterns of one calendar name, or none for a name of blanks only
// (its empty fragment would match any verb).
struct NamePatterns {
    QString afterVerb;
    QString beforeContainer;
    // Both patterns hold the name literally: a text without it matches
    // neither, and a plain search says so for far less than two patterns.
    QString literal;
};

struct CalendarName {
    QString name;
    std::optional<NamePatterns> patterns;
};

std::optional<NamePatterns> patternsForName(const QString &name)
{
    const QString normalized = TextNormalizer::basic(name);
    if (normalized.isEmpty())
        return std::nullopt;
    const QString fragment = Regex::escape(normalized);
    return NamePatterns{calendarVerbs + fragment + optionalContainer, fragment + requiredContainer, normalized};
}

// The names longest first, so that 工作日历 is not read as 工作 plus a
// container word, each with its patterns. The app passes the same list for
// every sentence: each thread keeps what it made of the last list it was
// given, so the same name gives the same pattern texts each time and the
// compiled patterns are found without rebuilding and rehashing them.
const QList<CalendarName> &longestFirst(const QStringList &calendarNames)
{
    thread_local QStringList lastNames;
    thread_local QList<CalendarName> ordered;
    // A list sharing the held one's buffer cannot differ from it.
    if (!lastNames.isEmpty()
        && ((calendarNames.constData() == lastNames.constData() && calendarNames.size() == lastNames.size())
            || calendarNames == lastNames))
        return ordered;
    QList<std::pair<qsizetype, QString>> names;
    names.reserve(calendarNames.size());
    for (const QString &name : calendarNames) {
        if (!name.isEmpty())
            names.append({Text::graphemeCount(name), name});
    }
    std::stable_sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    ordered.clear();
    for (const auto &entry : std::as_const(names))
        ordered.append(CalendarName{entry.second, patternsForName(entry.second)});
    lastNames = calendarNames;
    return ordered;
}

// Where $ also holds when it closes the text.
bool hasLineEnd(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    });
}

bool isTrimmed(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u':':
    case u'：':
    case u'-':
    case u'—':
    case u'~':
    case TextScanner::marker:
        return true;
    default:
        return false;
    }
}

QString trimmingCleanerSet(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

const QSet<QString> &LocalIntentParser::vagueCalendarWords()
{
    static const QSet<QString> words = {
        u"哪个"_s, u"哪一个"_s, u"什么"_s, u"默认"_s, u"某个"_s, u"1个"_s, u"一个"_s, u"我的"_s, u"的"_s,
    };
    return words;
}

const QSet<QString> &LocalIntentParser::genericTitles()
{
    static const QSet<QString> words = {
        u"会议"_s, u"会"_s,    u"开会"_s,   u"开个会"_s, u"个会"_s, u"1个会"_s, u"日程"_s, u"事情"_s,
        u"事"_s,   u"活动"_s, u"的会"_s,   u"的会议"_s, u"开"_s,   u"召开"_s,  u"参加"_s,
    };
    return words;
}

std::optional<QString> LocalIntentParser::extractCalendar(TextScanner &scanner, const QStringList &calendarNames)
{
    if (!calendarNames.isEmpty()) {
        for (const CalendarName &name : longestFirst(calendarNames)) {
            const auto &patterns = name.patterns;
            // Most sentences hold none of the names, which a search for the
            // name's first character tells for less than one for the name.
            if (!patterns || !scanner.text.contains(patterns->literal.front())
                || !scanner.text.contains(patterns->literal))
                continue;
            if (scanner.consume(patterns->afterVerb) || scanner.consume(patterns->beforeContainer))
                return name.name;
        }
    }
    // A spoken calendar is followed or preceded by 日历, 日程表, 标签 or 分类.
    if (std::none_of(scanner.text.cbegin(), scanner.text.cend(),
                     [](QChar c) { return c == u'历' || c == u'表' || c == u'签' || c == u'类'; }))
        return std::nullopt;
    for (const QString &pattern : spokenCalendarPatterns()) {
        const auto g = scanner.consume(pattern);
        if (!g)
            continue;
        const QString spoken = Text::trimmingWhitespace(g->value(1).value_or(QString()));
        if (spoken.isEmpty() || vagueCalendarWords().contains(spoken))
            return std::nullopt;
        return spoken;
    }
    return std::nullopt;
}

std::optional<QString> LocalIntentParser::clean(const QString &candidate)
{
    QString s = Regex::replace(leadingFiller, candidate, QString());
    s = Regex::replace(trailingFiller, s, QString());
    // A second round finds nothing more: the leading cut ends where no filler
    // starts, and the trailing cut starts where none ends. Only where $ also
    // holds before a final line end can the trailing cut leave another filler
    // right before one.
    if (s.size() != candidate.size() && hasLineEnd(s)) {
        s = Regex::replace(leadingFiller, s, QString());
        s = Regex::replace(trailingFiller, s, QString());
    }
    s = Regex::replace(meetingVerbs, s, QString());
    s = Regex::replace(leadingParticles, s, QString());
    s = trimmingCleanerSet(s);
    if (Text::graphemeCount(s) < 2 || genericTitles().contains(s))
        return std::nullopt;
    return Text::graphemePrefix(s, 30);
}

std::optional<QString> LocalIntentParser::extractTitle(TextScanner &scanner)
{
    // A title is named (主题, 标题, 名称, 名字, 题目, 内容), called (叫做, 名叫,
    // 名为, 就叫) or about something (关于); most sentences do none of that.
    if (std::any_of(scanner.text.cbegin(), scanner.text.cend(), [](QChar c) {
            return c == u'题' || c == u'称' || c == u'字' || c == u'容' || c == u'叫' || c == u'为' || c == u'关';
        })) {
        if (const auto g = scanner.consume(namedTitlePattern))
            return clean(g->value(1).value_or(QString()));
        if (const auto g = scanner.consume(calledTitlePattern))
            return clean(g->value(1).value_or(QString()));
        if (const auto g = scanner.consume(aboutTitlePattern)) {
            const QString kind = g->value(2).value_or(QString());
            return g->value(1).value_or(QString()) + (kind == u"会" ? u"会议"_s : kind);
        }
    }
    std::optional<QString> best;
    qsizetype bestLength = 0;
    for (const QString &segment : scanner.residualSegments()) {
        const auto cleaned = clean(segment);
        if (!cleaned)
            continue;
        const qsizetype length = Text::graphemeCount(*cleaned);
        if (length > bestLength) {
            best = cleaned;
            bestLength = length;
        }
    }
    return best;
}

} // namespace halvero
