#include "aids/NoteFormatter.h"

#include "markdown/MarkdownText.h"
#include "text/RegexCache.h"
#include "text/Text.h"

namespace halvero {

QString NoteFormatter::system()
{
    return QStringList{
        u"你是会议纪要排版助手。把用户给的纪要整理成规范、清晰的 Markdown。直接输出整理后的 Markdown 正文，不要解释，不要用代码块包起来。"_qs,
        u"必须遵守："_qs,
        u"1. 不改变原意：不增加原文没有的信息，不删减事实、数字、人名、时间、结论，不改写观点。可以修正明显的错别字和标点。"_qs,
        u"2. 第一行保留原来的一级标题（# 标题）；没有就不要加。"_qs,
        u"3. 按内容分节，用 ## 小标题，例如 议题、讨论、结论、待办；原文已有的小标题保留原名。"_qs,
        u"4. 并列的要点改成列表；需要做的事改成任务列表 - [ ] 内容，已完成的用 - [x]；负责人、截止时间保留在同一行。"_qs,
        u"5. 适合对比的多列信息可以整理成表格。"_qs,
        u"6. 图片 ![](...)、链接 [..](...)、网址、代码块必须原样保留，不能改路径，不能丢。"_qs,
        u"7. 引用块 > 开头的会议信息（时间、地点、参会人）保留在标题下方。"_qs,
    }
        .join(u'\n');
}

QString NoteFormatter::user(const QString &title, const QString &markdown)
{
    return u"纪要标题："_qs + title + u"\n\n纪要原文：\n"_qs + markdown;
}

QString NoteFormatter::clean(const QString &reply)
{
    QString text = Text::trimmingWhitespaceAndNewlines(Text::normalizingLineEnds(reply));
    // Models wrap the whole answer in a fence despite the prompt; a fence
    // that does not open the reply is part of the note.
    if (text.startsWith(u"```"_qs)) {
        QStringList lines = text.split(u'\n');
        lines.removeFirst();
        if (!lines.isEmpty() && Text::trimmingWhitespace(lines.last()) == u"```"_qs)
            lines.removeLast();
        text = Text::trimmingWhitespaceAndNewlines(lines.join(u'\n'));
    }
    return text + u'\n';
}

QStringList NoteFormatter::references(const QString &text)
{
    // A link or image target after "](", then a bare web address.
    static const QString patterns[] = {uR"(\]\(\s*<?([^)>\s]+))"_qs, uR"(https?://[^\s)>\]]+)"_qs};
    QStringList found;
    for (const QString &pattern : patterns) {
        for (const RegexMatch &match : Regex::allMatches(pattern, text)) {
            const auto reference = match.groups.size() > 1 ? match.text(1) : match.text(0);
            if (reference && !found.contains(*reference))
                found.append(*reference);
        }
    }
    return found;
}

QStringList NoteFormatter::missingReferences(const QString &original, const QString &formatted)
{
    const QStringList kept = references(formatted);
    QStringList missing;
    for (const QString &reference : references(original))
        if (!kept.contains(reference))
            missing.append(reference);
    return missing;
}

namespace {

// User-perceived characters that are not white space or line ends.
qsizetype countedCharacters(const QString &text)
{
    qsizetype count = 0;
    for (const QString &grapheme : Text::graphemes(text)) {
        const char32_t first = QStringView(grapheme).toUcs4().value(0);
        if (!Text::isWhitespaceOrNewline(first))
            ++count;
    }
    return count;
}

} // namespace

std::optional<QString> NoteFormatter::validate(const QString &original, const QString &formatted)
{
    if (Text::trimmingWhitespaceAndNewlines(formatted).isEmpty())
        return u"模型没有返回内容"_qs;
    if (const qsizetype lost = missingReferences(original, formatted).size())
        return u"整理结果漏掉了 "_qs + QString::number(lost) + u" 个图片或链接，已保留原文"_qs;
    // Short notes are not judged by length: a few words may fairly become a
    // heading and a list.
    const qsizetype before = countedCharacters(Markdown::plain(original));
    if (before <= 40)
        return std::nullopt;
    if (2 * countedCharacters(Markdown::plain(formatted)) < before)
        return u"整理结果比原文少了太多内容，已保留原文"_qs;
    return std::nullopt;
}

} // namespace halvero
