/*
 * Turns a dictated transcript into a Markdown article, backed by related records of the user.
 * pick() scores each record by the terms it shares with the transcript and attaches an excerpt,
 * and user() puts transcript and excerpts into the message that accompanies system(). A model's
 * reply goes through clean(), which yields an Article or nothing, while offline() builds an
 * Article from the transcript by rules alone. note() wraps the title and body with a meta line,
 * recordings, the quoted transcript and the references. Apart from constants built once and a word
 * iterator per thread, no state is kept between calls.
 */
#include "aids/ArticleComposer.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "aids/InspirationOrganizer.h"
#include "markdown/MarkdownText.h"
#include "text/RegexCache.h"
#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace halvero::ArticleComposer {

namespace {

// Every scalar in the CJK Unified Ideographs block, which lies wholly in the
// BMP: a surrogate or a combining mark fails the test.
bool isIdeograph(QStringView character)
{
    // The empty test is needed because all_of is true for an empty range.
    return !character.isEmpty() && std::all_of(character.begin(), character.end(), [](QChar c) {
        return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
    });
}

// Gives 0 for an empty view, a value that is neither alphabetic nor numeric, so isLetter() and
// isNumber() are both false for it. Only the first scalar is looked at, so an "e" followed by a
// combining accent still counts as a letter.
char32_t firstScalar(QStringView character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() >= 2 && character.at(0).isHighSurrogate() && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(character.at(0), character.at(1));
    return character.at(0).unicode();
}

bool isLetter(QStringView character)
{
    return u_isUAlphabetic(UChar32(firstScalar(character)));
}

// Goes by the numeric type property, not by decimal digits alone, so Han numerals such as 三 count
// as numbers too.
bool isNumber(QStringView character)
{
    return u_getIntPropertyValue(UChar32(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isPunctuationOrSpace(char32_t c)
{
    return u_ispunct(UChar32(c)) || Text::isWhitespaceOrNewline(c);
}

QString trimmingPunctuationAndWhitespace(const QString &text)
{
    // Works on whole code points, so a character outside the BMP is tested and cut as one unit,
    // not as two surrogates.
    const QList<uint> list = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = list.size();
    while (begin < end && isPunctuationOrSpace(list.at(begin)))
        ++begin;
    while (end > begin && isPunctuationOrSpace(list.at(end - 1)))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(list.constData()) + begin, end - begin);
}

// A word break iterator that segments Chinese by dictionary; one per thread,
// since making one is costly.
icu::BreakIterator *wordIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
        // A failed creation leaves a null pointer for the rest of the thread's life; wordTokens()
        // then returns no tokens and keywords() an empty list.
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

// The word tokens of the text in order: spaces and punctuation between words
// are no tokens.
QStringList wordTokens(const QString &text)
{
    QStringList tokens;
    icu::BreakIterator *it = wordIterator();
    if (!it || text.isEmpty())
        return tokens;
    // The alias borrows the text's buffer without copying it, so the text must stay alive and
    // unchanged while the iterator works on it.
    const icu::UnicodeString alias(false, reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
    it->setText(alias);
    int32_t start = it->first();
    // The rule status describes the stretch that ends at the boundary just reached. Values below
    // UBRK_WORD_NONE_LIMIT mark stretches that are no words, and those are skipped.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        if (it->getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
            tokens.append(text.mid(start, end - start));
    // The iterator outlives this call, so it is moved off the borrowed buffer before returning.
    it->setText(icu::UnicodeString());
    return tokens;
}

// Walks the smaller set and looks up in the larger one; the count is the same whichever way round
// the sets are passed.
int sharedCount(const QSet<QString> &a, const QSet<QString> &b)
{
    const QSet<QString> &small = a.size() <= b.size() ? a : b;
    const QSet<QString> &large = a.size() <= b.size() ? b : a;
    int count = 0;
    for (const QString &term : small)
        if (large.contains(term))
            ++count;
    return count;
}

QString quoted(const QString &transcript)
{
    QStringList lines =
        Text::normalizingLineEnds(Text::trimmingWhitespaceAndNewlines(transcript)).split(u'\n');
    // A blank line becomes a bare ">" so that the block quote is not broken: "a", blank, "b" gives
    // "> a", ">", "> b". An empty transcript yields a single ">".
    for (QString &line : lines)
        line = line.isEmpty() ? u">"_s : u"> "_s + line;
    return lines.join(u'\n');
}

} // namespace

// terms() compares these with pairs of neighbouring ideographs, so an entry of any other length
// would have no effect there. keywords() compares them with whole tokens.
const QSet<QString> &stop()
{
    static const QSet<QString> words{
        u"一个"_s, u"这个"_s, u"那个"_s, u"我们"_s, u"你们"_s, u"他们"_s, u"然后"_s, u"就是"_s, u"可以"_s, u"没有"_s,
        u"什么"_s, u"因为"_s, u"所以"_s, u"还是"_s, u"如果"_s, u"已经"_s, u"现在"_s, u"今天"_s, u"时候"_s, u"自己"_s,
        u"觉得"_s, u"一下"_s, u"这样"_s, u"那样"_s, u"的话"_s, u"一些"_s, u"进行"_s, u"需要"_s, u"应该"_s, u"其实"_s,
        u"感觉"_s, u"比较"_s, u"问题"_s, u"东西"_s, u"事情"_s, u"这些"_s, u"那些"_s, u"怎么"_s, u"知道"_s, u"大家"_s,
        u"不是"_s, u"但是"_s, u"还有"_s, u"以及"_s, u"之后"_s, u"之前"_s, u"也是"_s, u"都是"_s,
    };
    return words;
}

// Used by keywords() alone, on top of stop(). Latin entries must be written in lower case, because
// the token is lower-cased before the lookup.
const QSet<QString> &keywordStop()
{
    static const QSet<QString> words{
        u"我想"_s, u"想把"_s, u"一下"_s, u"那块"_s, u"这块"_s, u"的话"_s, u"然后"_s, u"就是"_s,
        u"还是"_s, u"这次"_s, u"那次"_s, u"我们"_s, u"他们"_s, u"可以"_s, u"需要"_s, u"应该"_s,
        u"下一步"_s, u"整理"_s, u"一个"_s, u"什么"_s, u"the"_s, u"and"_s,
    };
    return words;
}

// Latin words and numbers become lower-cased terms, and each run of ideographs becomes its
// overlapping pairs, so no word segmentation is needed. "Qt6很好用" gives "qt6", "很好" and "好用". A
// lone letter or a lone ideograph gives no term.
QSet<QString> terms(const QString &text)
{
    // One pass over character bounds: the word and the run of ideographs are
    // each a stretch of the text, so no string is made per character.
    QSet<QString> out;
    const QList<qsizetype> bounds = Text::graphemeBounds(text);
    const qsizetype count = bounds.size() - 1;
    qsizetype wordFirst = -1; // index of the word's first character
    qsizetype runFirst = -1;  // index of the run's first ideograph
    // The end index is exclusive. The call does nothing when no word is open, so it can be made at
    // every break.
    auto endWord = [&](qsizetype end) {
        if (wordFirst >= 0 && end - wordFirst >= 2)
            out.insert(text.mid(bounds[wordFirst], bounds[end] - bounds[wordFirst]).toLower());
        wordFirst = -1;
    };
    auto endRun = [&](qsizetype end) {
        // With i + 1 < end, the bound at i + 2 is at most the one at the run's end, so a pair
        // never reaches past the run. A run from 3 to 6 gives pairs starting at 3 and 4.
        for (qsizetype i = runFirst; runFirst >= 0 && i + 1 < end; ++i) {
            const QString pair = text.mid(bounds[i], bounds[i + 2] - bounds[i]);
            if (!stop().contains(pair))
                out.insert(pair);
        }
        runFirst = -1;
    };
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView character = QStringView(text).sliced(bounds[i], bounds[i + 1] - bounds[i]);
        // This test must come before isLetter(), since ideographs are alphabetic as well and would
        // otherwise join the word. It also means that "Qt很好" ends the word "qt" without a space.
        if (isIdeograph(character)) {
            endWord(i);
            if (runFirst < 0)
                runFirst = i;
            continue;
        }
        endRun(i);
        if (isLetter(character) || isNumber(character)) {
            if (wordFirst < 0)
                wordFirst = i;
        } else {
            endWord(i);
        }
    }
    // The loop closes a stretch only when another kind of character follows, so one that reaches
    // the end of the text is closed here.
    endRun(count);
    endWord(count);
    return out;
}

// Ranks the tokens by how often they occur, then by first appearance. Tokens are counted in their
// original spelling, so "Qt" and "QT" are two entries, although the stop list ignores case.
QStringList keywords(const QString &text, int limit)
{
    struct Count {
        int count = 0;
        int first = 0;
    };
    QHash<QString, Count> counts;
    QStringList order;
    const QStringList tokens = wordTokens(text);
    for (int number = 0; number < tokens.size(); ++number) {
        const QString token = trimmingPunctuationAndWhitespace(tokens.at(number));
        const QStringList characters = Text::graphemes(token);
        if (characters.size() < 2)
            continue;
        const bool hasIdeograph = std::any_of(characters.begin(), characters.end(), isIdeograph);
        if (hasIdeograph && stop().contains(token))
            continue;
        if (keywordStop().contains(token.toLower()))
            continue;
        // Drops pure numbers such as "2024" or "三十", while a mix such as "5G" stays.
        if (std::all_of(characters.begin(), characters.end(), isNumber))
            continue;
        auto found = counts.find(token);
        if (found == counts.end()) {
            // The number is the index among all tokens, skipped ones included. It is different for
            // each entry, so ties in count have a definite order.
            counts.insert(token, {1, number});
            order.append(token);
        } else {
            ++found->count;
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        const Count &ca = counts[a];
        const Count &cb = counts[b];
        return ca.count != cb.count ? ca.count > cb.count : ca.first < cb.first;
    });
    // A negative limit is raised to 0, because mid() takes a negative length as "everything up to
    // the end".
    return order.mid(0, std::max(0, limit));
}

// Returns the best records first, at most limit of them.
QList<Pick> pick(const QString &transcript, const QList<Source> &sources, int limit, int excerptChars, int minScore)
{
    const QSet<QString> query = terms(transcript);
    // Without terms nothing can be related, so no record is offered, not even when minScore is 0
    // or less.
    if (query.isEmpty())
        return {};
    QList<Pick> picks;
    for (const Source &source : sources) {
        // A term shared with the title weighs three times one shared with the text: 2 title terms
        // and 4 text terms score 3 × 2 + 4 = 10. Terms are sets, so repeating a word in a record
        // does not raise its score.
        const int score = 3 * sharedCount(query, terms(source.title)) + sharedCount(query, terms(source.text));
        if (score < minScore)
            continue;
        picks.append({source, excerpt(source.text, query, excerptChars), score});
    }
    std::stable_sort(picks.begin(), picks.end(), [](const Pick &a, const Pick &b) {
        // Higher score first, then the newer record. The stable sort leaves records equal in both
        // in the order of the sources.
        if (a.score != b.score)
            return a.score > b.score;
        return a.source.date > b.source.date;
    });
    return picks.mid(0, std::max(0, limit));
}

// Keeps the paragraphs that share most terms with the query and fit in maxChars, and returns them
// in their original order. Paragraphs are separated by a blank line in the input and by a single
// line break in the result.
QString excerpt(const QString &text, const QSet<QString> &query, int maxChars)
{
    QStringList paragraphs;
    for (const QString &piece : text.split(u"\n\n"_s)) {
        const QString trimmed = Text::trimmingWhitespaceAndNewlines(piece);
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    // A text that fits is returned with all its paragraphs, without any ranking.
    if (Text::graphemeCount(text) <= maxChars)
        return paragraphs.join(u'\n');

    QList<qsizetype> ranking(paragraphs.size());
    QList<int> hits(paragraphs.size());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        ranking[i] = i;
        hits[i] = sharedCount(terms(paragraphs.at(i)), query);
    }
    // Sorts indexes, not paragraphs, so that the original order can be restored later. With equal
    // hits the earlier paragraph comes first.
    std::stable_sort(ranking.begin(), ranking.end(), [&](qsizetype a, qsizetype b) { return hits[a] > hits[b]; });

    qsizetype budget = maxChars;
    QList<qsizetype> chosen;
    for (const qsizetype index : ranking) {
        const qsizetype length = Text::graphemeCount(paragraphs.at(index));
        // A paragraph that does not fit is passed over, but a shorter one ranked below it may
        // still be taken. With 100 characters and ranked lengths of 60, 50 and 30, the first and
        // third are chosen.
        if (length <= budget) {
            chosen.append(index);
            budget -= length;
        } else if (chosen.isEmpty()) {
            // Reached only by the top-ranked paragraph, when it alone exceeds the limit. It is
            // taken anyway so the excerpt is not empty, the budget of 0 shuts out the rest, and
            // the final loop cuts it to maxChars.
            chosen.append(index);
            budget = 0;
        }
    }
    std::sort(chosen.begin(), chosen.end());
    QStringList out;
    for (const qsizetype index : chosen)
        out.append(Text::graphemePrefix(paragraphs.at(index), maxChars));
    return out.join(u'\n');
}

// clean() depends on rule 1, as it reads the title from a first line that starts with "# ". It
// tolerates lapses from the other format rules: a code fence and a short preamble are removed, and
// titles may run to 40 characters, not 20.
const QString &system()
{
    static const QString prompt = QStringList{
        u"你是写作助手「rero」。用户口述了一段内容（语音识别的结果，可能有错别字和口语），请把它写成一篇结构清晰、信息完整的文章，用 Markdown 输出。"_s,
        u"要求："_s,
        u"1. 第一行是一级标题“# 标题”，标题不超过 20 个字，概括主题。"_s,
        u"2. 忠实于口述：保留所有观点、事实、数字、人名、时间、决定和待办；去掉口头禅、重复和跑题的话；明显的语音识别错字按上下文改正。不要编造口述和参考资料里都没有的事实。"_s,
        u"3. 结合“参考资料”（用户自己的会议纪要、灵感、笔记）补充背景和关联信息，让文章更完整。用到参考资料里的信息时，在那句话末尾标注“（参考：资料标题）”。参考资料和口述冲突时以口述为准；和主题无关的参考资料直接忽略。"_s,
        u"4. 结构：开头一段概述；正文用二级标题分节，适当用列表或表格；口述里提到待办或下一步时，最后用“## 下一步”列出“- [ ] ”待办。"_s,
        u"5. 篇幅和口述的信息量相当，不要注水，不要写空话套话。"_s,
        u"6. 只输出文章本身，不要用代码块包起来，不要任何解释。"_s,
    }.join(u'\n');
    return prompt;
}

QString user(const QString &transcript, const QList<Pick> &picks, const QDateTime &now, const Calendar &calendar)
{
    auto date = [&](const QDateTime &value) { return calendar.format(u"yyyy-MM-dd EEEE"_s, value, "zh_CN"); };
    QString prompt = u"当前日期："_s + date(now) + u"\n\n口述原文：\n"_s + transcript + u"\n"_s;
    // The absence of references is stated outright, with the instruction to write from the
    // dictation alone.
    if (picks.isEmpty())
        return prompt + u"\n参考资料：无（只根据口述写）\n"_s;
    prompt += u"\n参考资料（来自用户自己的记录）：\n"_s;
    // References are numbered from 1 and carry the excerpt, not the full text of the record.
    for (qsizetype i = 0; i < picks.size(); ++i) {
        const Pick &pick = picks.at(i);
        prompt += u"\n["_s + QString::number(i + 1) + u"] "_s + pick.source.kind + u"《"_s + pick.source.title + u"》"_s
            + date(pick.source.date) + u"\n"_s + pick.excerpt + u"\n"_s;
    }
    return prompt;
}

// Undoes the usual wrappings in a fixed order: outer code fence, preamble, heading. Each step
// relies on the one before, since the heading is taken only from the first line that is left.
std::optional<Article> clean(const QString &reply, const QString &fallbackTitle)
{
    QString text = Text::trimmingWhitespaceAndNewlines(reply);
    if (text.startsWith(u"```"_s)) {
        const qsizetype lineEnd = text.indexOf(u'\n');
        // Drops the whole opening line, language tag included. A reply that is only a fence line
        // becomes empty and fails the length test below.
        text = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
        const qsizetype fence = text.lastIndexOf(u"```"_s);
        if (fence >= 0)
            text.truncate(fence);
        text = Text::trimmingWhitespaceAndNewlines(text);
    }
    // A short preamble before the heading is the model talking, not the article.
    if (const std::optional<RegexMatch> heading = Regex::firstMatch(u"(?m)^# "_s, text)) {
        // A longer lead-in is kept as part of the article. The heading then stays inside the body,
        // and the title is fallbackTitle.
        if (Text::graphemeCount(text.left(heading->start())) <= 59)
            text = text.mid(heading->start());
    }
    QStringList lines = text.split(u'\n');
    QString title = fallbackTitle;
    bool emptyHeading = false;
    // split() returns at least one element even for empty text, so first() is valid here.
    if (lines.first().startsWith(u"# "_s)) {
        const QString heading = lines.takeFirst().mid(2);
        const QString trimmed = Regex::replace(u"^[ \\t]+|[ \\t]+$"_s, heading, QString());
        if (trimmed.isEmpty())
            emptyHeading = true;
        else
            title = trimmed;
    }
    const QString body = Text::trimmingWhitespaceAndNewlines(lines.join(u'\n'));
    // The title line is already removed, so 20 characters of actual body are required.
    if (Text::graphemeCount(body) < 20)
        return std::nullopt;
    // The fallback title is left uncut when the heading was blank; in the other cases the title is
    // limited to 40 characters.
    return Article{emptyHeading ? title : Text::graphemePrefix(title, 40), body};
}

Article offline(const QString &transcript)
{
    const QString t = InspirationOrganizer::tidy(transcript);
    // The ASCII full stop is left out, so "3.5" does not split a sentence.
    static const QStringList ends{u"。"_s, u"！"_s, u"？"_s, u"!"_s, u"?"_s};
    QStringList sentences;
    QString current;
    for (const QString &character : Text::graphemes(t)) {
        current += character;
        if (ends.contains(character)) {
            sentences.append(current);
            current.clear();
        }
    }
    // Keeps a last sentence without one of these marks, such as one that ends in an ASCII full
    // stop, which tidy() accepts as an ending.
    if (!Regex::matches(u"^[ \\t]*$"_s, current))
        sentences.append(current);
    QStringList paragraphs;
    // Four sentences make a paragraph, so nine give paragraphs of 4, 4 and 1. An empty transcript
    // gives an empty body.
    for (qsizetype i = 0; i < sentences.size(); i += 4)
        paragraphs.append(sentences.mid(i, 4).join(QString()));
    return {InspirationOrganizer::fallbackTitle(t), paragraphs.join(u"\n\n"_s)};
}

QString note(const QString &title, const QString &body, const QString &transcript, const QList<Recording> &audios,
             const QList<Pick> &picks, const QString &model, const QDateTime &date, const Calendar &calendar)
{
    QStringList meta{u"由语音生成"_s, calendar.format(u"yyyy-MM-dd HH:mm"_s, date, "zh_CN"), model};
    if (!picks.isEmpty())
        meta.append(u"参考了 "_s + QString::number(picks.size()) + u" 篇你的记录"_s);

    // The blank line before "---" matters: directly under a line of text, Markdown would read it
    // as a heading underline. Each later section starts and ends with one line break, which leaves
    // one blank line between sections whether or not recordings or references are present.
    QString out = u"# "_s + title + u"\n\n> "_s + marker + u" "_s + meta.join(u" · "_s) + u"\n\n"_s + body
        + u"\n\n---\n"_s;
    if (!audios.isEmpty()) {
        out += u"\n## 原声录音\n\n"_s;
        for (qsizetype i = 0; i < audios.size(); ++i) {
            const Recording &audio = audios.at(i);
            // Recordings are numbered only when there are several.
            const QString label = audios.size() == 1 ? u"原始录音"_s : u"原始录音 "_s + QString::number(i + 1);
            const QString duration = audio.duration ? u" · "_s + clock(*audio.duration) : QString();
            out += u"["_s + label + duration + u"]("_s + Markdown::linkPath(audio.path) + u")\n"_s;
            // The blank line puts each link in a paragraph of its own; without it Markdown would
            // run them together.
            if (i + 1 < audios.size())
                out += u"\n"_s;
        }
    }
    out += u"\n## 口述原文\n\n"_s + quoted(transcript) + u"\n"_s;
    if (!picks.isEmpty()) {
        QStringList lines;
        for (const Pick &pick : picks)
            lines.append(u"- "_s + pick.source.kind + u" · "_s + pick.source.title + u"（"_s
                         + calendar.format(u"M月d日"_s, pick.source.date, "zh_CN") + u"）"_s);
        out += u"\n## 参考资料\n\n"_s + lines.join(u'\n') + u"\n"_s;
    }
    return out;
}

QString clock(double seconds)
{
    // A length that is no number, or beyond any recording, reads as nothing.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return u"0秒"_s;
    // Rounds before splitting into minutes, so 59.6 gives "1分0秒" and never "60秒". There is no hour
    // unit: 3661 gives "61分1秒". The range check above comes first because llround() has no defined
    // result for values that do not fit.
    const long long s = std::llround(seconds);
    if (s < 60)
        return QString::number(s) + u"秒"_s;
    return QString::number(s / 60) + u"分"_s + QString::number(s % 60) + u"秒"_s;
}

} // namespace halvero::ArticleComposer
