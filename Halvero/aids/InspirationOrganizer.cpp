/*
 * Shapes the spoken words of an idea into a draft with title, content, tags and an optional
 * category. With a model, system() and user() form the request and decode() cuts the JSON object
 * out of the reply, checks its fields and brings them within limits. Without one, offline() fills
 * the same draft from tidy(), fallbackTitle(), keywordTags() and guessCategory(). Both ways ask
 * mentionedCategory() first, so a category named by the user wins over one chosen by the model or
 * guessed. The functions share only constant tables and prompts.
 */
#include "aids/InspirationOrganizer.h"

#include "command/ReplyFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

#include "text/RegexCache.h"
#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace halvero::InspirationOrganizer {

namespace {

// Trims, at both ends, every character that is one of the given ones.
QString trimmingCharacters(const QString &text, QStringView set)
{
    // Compares single UTF-16 units, so the set must hold only BMP characters, as those passed in
    // here do.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && set.contains(text.at(begin)))
        ++begin;
    while (end > begin && set.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// At most limit characters: longer texts keep limit − 1 and get "…".
QString capped(const QString &text, qsizetype limit)
{
    if (Text::graphemeCount(text) <= limit)
        return text;
    // The ellipsis counts towards the limit: with a limit of 18, a text of 19 characters keeps 17
    // and gets "…".
    return Text::graphemePrefix(text, limit - 1) + u"…"_s;
}

// The empty-text rule of model replies: blank or the word null is no value.
std::optional<QString> presentText(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = Text::trimmingWhitespaceAndNewlines(*value);
    if (trimmed.isEmpty() || trimmed == u"null")
        return std::nullopt;
    return trimmed;
}

// The fields as the reply gave them, before decode() trims, caps or replaces anything.
struct Payload {
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<QStringList> tags;
    std::optional<QString> category;
};

std::optional<Payload> readPayload(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // One syntax error discards the whole reply, as no partial parse is attempted.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Payload payload;
    const bool ok = ReplyFields::read(object, "title", payload.title)
        && ReplyFields::read(object, "content", payload.content)
        && ReplyFields::read(object, "category", payload.category);
    const QJsonValue tags = object.value(u"tags");
    if (tags.isArray()) {
        QStringList list;
        for (const QJsonValue &tag : tags.toArray()) {
            // A single tag that is no string rejects the whole payload, as does a tags value that
            // is neither an array nor null. Missing or null tags are accepted and stay unset.
            if (!tag.isString())
                return std::nullopt;
            list.append(tag.toString());
        }
        payload.tags = list;
    } else if (!tags.isUndefined() && !tags.isNull()) {
        return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    return payload;
}

// Maps the model's answer to a category, first by exact name, then loosely: "灵感" is removed from
// both sides and one must contain the other. The answer "工作类" thus finds "工作灵感", because "工作类"
// contains "工作". In the loose step the first match in list order wins.
std::optional<InspirationCategory> categoryForAnswer(const QString &answer,
                                                     const QList<InspirationCategory> &categories)
{
    const QString trimmed = Text::trimmingWhitespace(answer);
    for (const InspirationCategory &category : categories)
        if (category.name == trimmed)
            return category;
    QString k = answer;
    k.remove(u"灵感"_s);
    // An empty string is contained in every name, so an answer of just "灵感" would otherwise pick
    // the first category. The test on n below guards the other direction.
    if (k.isEmpty())
        return std::nullopt;
    for (const InspirationCategory &category : categories) {
        QString n = category.name;
        n.remove(u"灵感"_s);
        if (!n.isEmpty() && (n.contains(k) || k.contains(n)))
            return category;
    }
    return std::nullopt;
}

} // namespace

// A group takes part in guessCategory() only if its id equals that of an existing category.
// keywordTags() uses the words of all groups regardless.
const QList<KeywordGroup> &keywordGroups()
{
    static const QList<KeywordGroup> groups{
        {u"work"_s,
         {u"工作"_s, u"项目"_s, u"客户"_s, u"会议"_s, u"方案"_s, u"产品"_s, u"需求"_s, u"老板"_s, u"同事"_s,
          u"汇报"_s, u"上线"_s, u"运营"_s, u"销售"_s, u"团队"_s, u"绩效"_s, u"流程"_s, u"用户"_s}},
        {u"knowledge"_s,
         {u"学习"_s, u"读书"_s, u"书里"_s, u"知识"_s, u"原理"_s, u"概念"_s, u"课程"_s, u"论文"_s, u"研究"_s,
          u"历史"_s, u"科学"_s, u"理论"_s, u"方法论"_s, u"笔记"_s, u"看到一篇"_s, u"文章"_s}},
        {u"life"_s,
         {u"生活"_s, u"周末"_s, u"旅行"_s, u"做饭"_s, u"健身"_s, u"跑步"_s, u"家里"_s, u"孩子"_s, u"朋友"_s,
          u"电影"_s, u"音乐"_s, u"装修"_s, u"睡觉"_s, u"吃"_s, u"买"_s}},
    };
    return groups;
}

// The four JSON keys must match those in readPayload(). The limits asked for here are tighter than
// those decode() enforces: 18 against 30 characters for the title, 200 against 600 for the
// content, 4 against 5 tags.
const QString &system()
{
    static const QString prompt = QStringList{
        u"你是灵感记录助手。用户会随口说一段话，记录当下冒出来的想法。把它整理成一条灵感，只输出 JSON，不要解释。"_s,
        u"格式：{\"title\":string,\"content\":string,\"tags\":[string],\"category\":string|null}"_s,
        u"规则："_s,
        u"1. title：一句话概括这个灵感，不超过 18 个字，不加引号和句号。"_s,
        u"2. content：把口语整理成通顺的书面表达，去掉“嗯、那个、就是说”等语气词和重复，保留原意、关键细节、数字和专有名词，不要添加原话里没有的观点。原话有几层意思可以分成 2~4 个短句或要点（用“- ”开头的行）。不超过 200 字。"_s,
        u"3. tags：2~4 个标签，每个 2~6 个字，提炼主题、对象或场景，不要带 # 号，不要和分类名重复。"_s,
        u"4. category：从“可选分类”里选最贴切的一个，填它的原名；用户原话里直接提到了某个分类名时必须选它；都不合适时为 null。"_s,
    }.join(u'\n');
    return prompt;
}

// Offers the categories by name. The model answers with a name too, and decode() turns it into an
// id.
QString user(const QString &text, const QStringList &categories, const QDateTime &now, const Calendar &calendar)
{
    return u"当前时间："_s + calendar.format(u"yyyy-MM-dd HH:mm EEEE"_s, now, "zh_CN") + u"\n可选分类："_s
        + categories.join(u"、"_s) + u"\n用户原话：\n"_s + text;
}

std::optional<InspirationDraft> decode(const QString &reply, const QString &raw,
                                       const QList<InspirationCategory> &categories)
{
    // Takes everything from the first "{" to the last "}", so a code fence or a sentence around
    // the object does no harm, provided it has no braces of its own.
    const qsizetype open = reply.indexOf(u'{');
    const qsizetype close = reply.lastIndexOf(u'}');
    if (open < 0 || close < 0 || close <= open)
        return std::nullopt;
    const std::optional<Payload> payload = readPayload(reply.mid(open, close - open + 1));
    if (!payload)
        return std::nullopt;

    const std::optional<QString> content = presentText(payload->content);
    // Content is the one field without a substitute: a missing title is derived from it, and tags
    // and category may stay empty.
    if (!content)
        return std::nullopt;

    QString title;
    if (const std::optional<QString> given = presentText(payload->title))
        title = capped(trimmingCharacters(*given, u" \u201C\u201D\"\u300C\u300D\u300A\u300B\u3002.!\uFF01"), 30);
    else
        title = fallbackTitle(*content);

    QStringList tags;
    for (const QString &tag : payload->tags.value_or(QStringList())) {
        // The tag is trimmed and cut to 10 characters before it is compared with the category
        // names, so "#工作" is dropped when a category is called "工作".
        const QString cleaned =
            Text::graphemePrefix(trimmingCharacters(tag, u" #\uFF03\u201C\u201D\"\u3001\uFF0C,\u3002"), 10);
        const bool isCategoryName = std::any_of(categories.begin(), categories.end(),
                                                [&](const InspirationCategory &c) { return c.name == cleaned; });
        if (!cleaned.isEmpty() && !isCategoryName)
            tags.append(cleaned);
    }
    // Duplicates go before the cut, so they do not use up any of the five places.
    tags = unique(tags).mid(0, 5);

    // Words that name a category outrank whatever the model chose.
    std::optional<InspirationCategory> category = mentionedCategory(raw, categories);
    if (!category && payload->category)
        category = categoryForAnswer(*payload->category, categories);

    InspirationDraft draft{title, capped(*content, 600), tags, std::nullopt};
    if (category)
        draft.categoryID = category->id;
    return draft;
}

InspirationDraft offline(const QString &text, const QList<InspirationCategory> &categories)
{
    const QString tidied = tidy(text);
    // Category and tags are looked up in the original text, because tidy() may have removed words
    // from its copy.
    std::optional<InspirationCategory> category = mentionedCategory(text, categories);
    if (!category)
        category = guessCategory(text, categories);
    // Text that is nothing but filler, such as "嗯", is tidied to nothing. The content then keeps
    // the original words, and the title becomes "灵感".
    InspirationDraft draft{fallbackTitle(tidied), tidied.isEmpty() ? text : tidied, keywordTags(text), std::nullopt};
    if (category)
        draft.categoryID = category->id;
    return draft;
}

QString tidy(const QString &text)
{
    // A filler counts only at the start of the text or after punctuation or a space, so the "那个"
    // in "我喜欢那个" stays. The first group is put back by "$1", which keeps the mark before the
    // filler. Longer forms stand before their own beginnings, "然后呢" before "然后", or the "呢" would
    // be left behind.
    static const QString filler =
        u"(^|[，,。.！!？?；;\\s])(嗯+|啊+|呃+|额+|唉|那个|这个吧|就是说|就是|然后呢|然后|对吧|你知道吗|怎么说呢|我觉得吧|反正)[，,、\\s]*"_s;
    QString t = Text::trimmingWhitespaceAndNewlines(text);
    // One pass eats the comma the next filler would need before it, so a run
    // of fillers takes several.
    for (int pass = 0; pass < 4; ++pass) {
        // "嗯，那个，我想学画画" becomes "那个，我想学画画" in the first pass and "我想学画画" in the second. The third
        // changes nothing and ends the loop.
        const QString next = Regex::replace(filler, t, u"$1"_s);
        if (next == t)
            break;
        t = next;
    }
    t = Regex::replace(u"[，,]{2,}"_s, t, u"，"_s);
    // Punctuation that stood before a leading filler was put back by "$1", so it is removed here.
    t = Regex::replace(u"^[，,。、\\s]+"_s, t, QString());
    if (!t.isEmpty()) {
        static const QStringList endMarks{u"。"_s, u"！"_s, u"？"_s, u"."_s, u"!"_s, u"?"_s};
        // Only the last character is tested. Empty text never gets here, so it does not turn into
        // a lone "。".
        if (!endMarks.contains(Text::graphemeSuffix(t, 1)))
            t += u"。"_s;
    }
    return t;
}

QString fallbackTitle(const QString &text)
{
    static const QStringView breaks = u"。！？.!?\n；;";
    QString first = text;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the text closes a segment too. The
    // size test comes first, which keeps at() within range. Empty segments are skipped: "。。你好！"
    // gives "你好".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || breaks.contains(text.at(i))) {
            if (i > start) {
                first = text.mid(start, i - start);
                break;
            }
            start = i + 1;
        }
    }
    // Removes one opener and the comma or colon after it: "突然想到：周末去爬山" becomes "周末去爬山". The "- "
    // covers content written as a list.
    QString title = Regex::replace(u"^(- |我想|我在想|突然想到|想到|有个想法|有个灵感)[，,：:]?"_s, first, QString());
    title = capped(trimmingCharacters(title, u"，,、 "), 18);
    return title.isEmpty() ? u"灵感"_s : title;
}

// Finds a category the text names, either by its full name or by its stem followed by a word for
// category. Case is ignored, and so is whitespace in the text.
std::optional<InspirationCategory> mentionedCategory(const QString &text,
                                                     const QList<InspirationCategory> &categories)
{
    const QString t = Regex::replace(u"\\s"_s, text, QString()).toLower();
    QList<InspirationCategory> ordered = categories;
    // Longer names are tried first. With "工作" and "工作复盘" both present, a text containing "工作复盘"
    // would otherwise match the shorter one.
    std::stable_sort(ordered.begin(), ordered.end(), [](const InspirationCategory &a, const InspirationCategory &b) {
        return Text::graphemeCount(a.name) > Text::graphemeCount(b.name);
    });
    for (const InspirationCategory &category : ordered) {
        const QString n = category.name.toLower();
        if (t.contains(n))
            return category;
        const QString stem = Regex::replace(u"(灵感|类|分类)$"_s, n, QString());
        // Without a suffix to remove, the stem is the name that was just tried. A stem of one
        // character is skipped, as it would match too easily.
        if (stem == n || Text::graphemeCount(stem) < 2)
            continue;
        // The stem alone is not enough. For "工作灵感", the text "记到工作类" counts as a mention but
        // "今天工作很忙" does not. The stem is escaped because a name may hold characters with a meaning
        // in a pattern.
        if (Regex::matches(u"("_s + Regex::escape(stem) + u")(类|分类|方面的灵感|的灵感|相关的灵感)"_s, t))
            return category;
    }
    return std::nullopt;
}

std::optional<InspirationCategory> guessCategory(const QString &text, const QList<InspirationCategory> &categories)
{
    QList<std::pair<InspirationCategory, int>> scored;
    for (const KeywordGroup &group : keywordGroups()) {
        const auto category = std::find_if(categories.begin(), categories.end(),
                                           [&](const InspirationCategory &c) { return c.id == group.categoryID; });
        if (category == categories.end())
            continue;
        // Counts how many different keywords occur, not how often. "周末和客户吃饭" scores 1 for work
        // (客户) and 2 for life (周末, 吃), so life wins.
        const int score = int(std::count_if(group.keywords.begin(), group.keywords.end(),
                                            [&](const QString &keyword) { return text.contains(keyword); }));
        if (score > 0)
            scored.append({*category, score});
    }
    // The stable sort keeps groups with equal scores in table order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (scored.isEmpty())
        return std::nullopt;
    return scored.first().first;
}

QStringList keywordTags(const QString &text)
{
    QStringList tags;
    for (const KeywordGroup &group : keywordGroups())
        for (const QString &keyword : group.keywords)
            if (Text::graphemeCount(keyword) > 1 && text.contains(keyword))
                tags.append(keyword);
    return unique(tags).mid(0, 3);
}

// Keeps the first occurrence of each item and the order of the list, which matters because callers
// cut the result to its first entries.
QStringList unique(const QStringList &list)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &item : list)
        if (!seen.contains(item)) {
            seen.insert(item);
            out.append(item);
        }
    return out;
}

} // namespace halvero::InspirationOrganizer
