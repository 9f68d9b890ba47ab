/*
 * Turns a record's tags, title and body into one ranked list of weighted keywords. The body first
 * goes through strip, the tagger cuts title and body into words, and isToken picks the usable
 * ones; tags skip both steps. Every candidate is then trimmed, tested by acceptable and merged
 * under its lower-cased key, with tags weighing most and body words least. The object holds
 * nothing but a pointer to its tagger.
 */
#include "knowledge/KeywordExtractor.h"

#include "markdown/MarkdownText.h"
#include "text/RegexCache.h"
#include "text/Text.h"
#include "text/WordTagger.h"

#include <QHash>

#include <unicode/uchar.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

bool isTrimmed(char32_t c)
{
    // Symbols are not punctuation in Unicode, so "C++" keeps its plus signs while "C#" is cut to
    // "C".
    return Text::isWhitespaceOrNewline(c) || c == u'#' || c == u'＃' || (U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK) != 0;
}

bool isNumberOrPunctuation(char32_t c)
{
    // The numeric type also covers Han numerals such as 十 and 二, so a word made only of those
    // counts as a number.
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE
        || (U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK) != 0;
}

// UTF-16 sorts the supplementary planes before U+E000–U+FFFF; shifting the
// units restores code-point order.
inline char16_t codePointRank(char16_t c)
{
    // U+1F600 starts with D83D, which becomes F83D, and U+FF21 becomes F721, so the supplementary
    // character now sorts last, as its code point does.
    if (c >= 0xD800)
        return c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000);
    return c;
}

bool isToken(const WordTagger::Word &word, QStringView span)
{
    if (word.wordClass == WordTagger::WordClass::noun)
        return true;
    // Words the tagger puts in no finer class are kept only when pure ASCII, which lets Latin
    // names through but not other Chinese words.
    return word.wordClass == WordTagger::WordClass::otherWord
        && std::all_of(span.begin(), span.end(), [](QChar c) { return c.unicode() <= 127; });
}

} // namespace

// Only the address is stored, so the tagger must outlive the extractor.
KeywordExtractor::KeywordExtractor(const WordTagger &tagger)
    : m_tagger(&tagger)
{
}

KeywordExtractor::KeywordExtractor()
    : m_tagger(&WordTagger::shared())
{
}

const QSet<QString> &KeywordExtractor::stopwords()
{
    // Built once, on the first call. Lookups are made with lower-cased words, so a Latin entry
    // added here has to be in lower case.
    static const QSet<QString> words{
        u"会议"_s, u"纪要"_s, u"会议纪要"_s, u"日程"_s, u"灵感"_s, u"笔记"_s, u"待办"_s, u"时间"_s, u"问题"_s,
        u"事情"_s, u"事项"_s, u"今天"_s, u"明天"_s, u"昨天"_s, u"后天"_s, u"上午"_s, u"下午"_s, u"晚上"_s,
        u"中午"_s, u"早上"_s, u"凌晨"_s, u"本周"_s, u"下周"_s, u"上周"_s, u"本月"_s, u"下月"_s, u"周一"_s,
        u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s, u"周日"_s, u"星期"_s, u"小时"_s, u"分钟"_s,
        u"我们"_s, u"你们"_s, u"他们"_s, u"大家"_s, u"自己"_s, u"这个"_s, u"那个"_s, u"一下"_s, u"东西"_s,
        u"情况"_s, u"方面"_s, u"部分"_s, u"内容"_s, u"时候"_s, u"地方"_s, u"方式"_s, u"主题"_s, u"议题"_s,
        u"地点"_s, u"参会人"_s, u"参会"_s, u"链接"_s, u"记录"_s, u"备注"_s, u"未命名"_s, u"未命名纪要"_s,
        u"结论"_s, u"下一步"_s, u"附件"_s, u"图片"_s, u"录音"_s, u"文件"_s, u"标题"_s, u"正文"_s, u"一些"_s,
        u"很多"_s, u"所有"_s, u"其他"_s, u"以及"_s, u"然后"_s, u"现在"_s, u"之前"_s, u"之后"_s, u"以后"_s,
        u"每天"_s, u"每周"_s, u"每月"_s, u"这次"_s, u"上次"_s, u"下次"_s, u"一次"_s, u"两次"_s, u"全部"_s,
        u"原话"_s, u"嗯"_s, u"结果"_s, u"范围"_s, u"功能"_s, u"模式"_s, u"原文"_s, u"想法"_s, u"进度"_s,
        u"版本"_s, u"工作"_s, u"文字"_s, u"文本"_s, u"段落"_s, u"列表"_s, u"格式"_s, u"样式"_s, u"效果"_s,
        u"代码"_s, u"示例"_s, u"例子"_s, u"按钮"_s, u"窗口"_s, u"页面"_s, u"左边"_s, u"右边"_s, u"上面"_s,
        u"下面"_s, u"里面"_s, u"旁边"_s, u"就是"_s, u"一个"_s, u"一点"_s, u"时间段"_s, u"年"_s, u"月"_s,
        u"日"_s, u"号"_s, u"点"_s, u"次"_s, u"个"_s,
    };
    return words;
}

bool KeywordExtractor::keyLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = codePointRank(a.at(i).unicode());
        const char16_t y = codePointRank(b.at(i).unicode());
        if (x != y)
            return x < y;
    }
    // With all shared units equal, the shorter string, a prefix of the other, comes first.
    return a.size() < b.size();
}

QString KeywordExtractor::trimmed(const QString &word)
{
    qsizetype begin = 0;
    qsizetype end = word.size();
    while (begin < end) {
        const char16_t c = word.at(begin).unicode();
        // A surrogate pair is judged as one code point and removed whole; a lone surrogate is
        // judged by itself.
        const bool pair = QChar::isHighSurrogate(c) && begin + 1 < end && word.at(begin + 1).isLowSurrogate();
        const char32_t scalar = pair ? QChar::surrogateToUcs4(c, word.at(begin + 1).unicode()) : c;
        if (!isTrimmed(scalar))
            break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        const char16_t c = word.at(end - 1).unicode();
        // The bound on begin stops a pair from reaching into what the first loop cut off. A word
        // made only of trimmed characters ends up empty, which acceptable rejects.
        const bool pair = QChar::isLowSurrogate(c) && end - 2 >= begin && word.at(end - 2).isHighSurrogate();
        const char32_t scalar = pair ? QChar::surrogateToUcs4(word.at(end - 2).unicode(), c) : c;
        if (!isTrimmed(scalar))
            break;
        end -= pair ? 2 : 1;
    }
    return word.sliced(begin, end - begin);
}

bool KeywordExtractor::acceptable(const QString &word)
{
    if (word.isEmpty())
        return false;
    // Printable ASCII and the common ideographs never join their neighbours
    // into one character, so words made only of them (nearly all) are
    // counted without the break iterator.
    const bool simple = std::all_of(word.cbegin(), word.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7F) || (u >= 0x4E00 && u <= 0x9FFF);
    });
    const QList<qsizetype> bounds = simple ? QList<qsizetype>() : Text::graphemeBounds(word);
    // The bounds hold one entry more than there are characters, hence the minus one.
    const qsizetype characters = simple ? word.size() : bounds.size() - 1;
    if (characters > 12)
        return false;
    if (stopwords().contains(word.toLower()))
        return false;
    bool onlyNumbers = true;
    for (qsizetype i = 0; i < characters && onlyNumbers; ++i) {
        const qsizetype at = simple ? i : bounds[i];
        const char16_t c = word.at(at).unicode();
        const char32_t first = QChar::isHighSurrogate(c) && at + 1 < word.size()
            ? QChar::surrogateToUcs4(c, word.at(at + 1).unicode())
            : c;
        // Only the first code point of each character is looked at, and the loop ends at the first
        // one that is neither number nor punctuation.
        onlyNumbers = isNumberOrPunctuation(first);
    }
    if (onlyNumbers)
        return false;
    bool ascii = true;
    bool letter = false;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        ascii = ascii && u <= 127;
        letter = letter || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    }
    // A single non-ASCII unit selects the shorter limit: "会员" passes with two characters, while
    // "AI" fails and "API" passes.
    if (!ascii)
        return characters >= 2;
    return characters >= 3 && letter;
}

QStringList KeywordExtractor::tokens(const QString &text) const
{
    QStringList out;
    if (text.isEmpty())
        return out;
    for (const WordTagger::Word &word : m_tagger->words(text)) {
        const QStringView span = QStringView(text).sliced(word.start, word.length);
        if (isToken(word, span))
            out.append(span.toString());
    }
    return out;
}

QString KeywordExtractor::strip(const QString &text)
{
    const QString space = u" "_s;
    // Fences go before inline code, because the inline pattern would match the first two backticks
    // of a fence and break it up. Each match becomes a space so that the words around it do not
    // run together.
    QString plain = Regex::replace(u"```[\\s\\S]*?(```|$)"_s, text, space);
    plain = Regex::replace(u"`[^`\\n]*`"_s, plain, space);
    plain = Markdown::plain(plain);
    plain = Regex::replace(u"https?://\\S+"_s, plain, space);
    plain = Regex::replace(u"assets/\\S+"_s, plain, space);
    plain = Regex::replace(u"[#>*\\-|`]+"_s, plain, space);
    return Regex::replace(u"\\[[ xX]\\]"_s, plain, space);
}

QList<KeywordExtractor::Keyword> KeywordExtractor::keywords(const KnowledgeDoc &doc) const
{
    QList<Keyword> found;
    // Places are stored rather than references, since append may move the list. They stay valid
    // only while `found` keeps its order, so sorting has to wait until the last word is added.
    QHash<QString, qsizetype> index;
    // The keyword's place in `found`, or -1 for a word that is no keyword.
    const auto add = [&](const QString &raw, double weight, bool fromTag) -> qsizetype {
        const QString word = trimmed(raw);
        if (!acceptable(word))
            return -1;
        const QString key = word.toLower();
        const auto it = index.constFind(key);
        if (it == index.cend()) {
            index.insert(key, found.size());
            found.append({key, word, weight, fromTag});
            return found.size() - 1;
        }
        Keyword &keyword = found[it.value()];
        keyword.weight += weight;
        // A word once seen as a tag stays marked, even when later matches come from the title or
        // body.
        keyword.fromTag = keyword.fromTag || fromTag;
        return it.value();
    };

    for (const QString &tag : doc.tags)
        add(tag, 3.0, true);
    // Title words have no limit on repeats: one that occurs twice adds 4.0.
    for (const QString &word : tokens(doc.title))
        add(word, 2.0, false);
    // A word said over and over is still one subject: only its first three
    // occurrences in a body count. Each spelling is trimmed, judged and
    // lower-cased once; later meetings reuse the outcome.
    struct Met {
        qsizetype seen;    // the slot counting the lower-cased spelling
        qsizetype keyword; // the outcome of its first add; -2 before it
    };
    // The keys of `met` are views into this string, so it must stay alive and unchanged while the
    // map is in use.
    const QString plain = strip(doc.text);
    QHash<QStringView, Met> met;
    QHash<QString, qsizetype> seenSlot;
    std::vector<int> seen;
    for (const WordTagger::Word &word : m_tagger->words(plain)) {
        const QStringView span = QStringView(plain).sliced(word.start, word.length);
        if (!isToken(word, span))
            continue;
        auto it = met.find(span);
        if (it == met.end()) {
            const QString lower = span.toString().toLower();
            auto slot = seenSlot.constFind(lower);
            if (slot == seenSlot.cend()) {
                slot = seenSlot.insert(lower, qsizetype(seen.size()));
                seen.push_back(0);
            }
            it = met.insert(span, Met{slot.value(), -2});
        }
        // Spellings that differ only in case share a slot: after "API", "Api" and "api" a fourth
        // occurrence in any case is skipped, which holds the body's share at 1.8.
        if (++seen[size_t(it->seen)] > 3)
            continue;
        if (it->keyword == -2) {
            it->keyword = add(span.toString(), 0.6, false);
        } else if (it->keyword >= 0) {
            // The same effect as calling add again, without trimming and testing the word anew. A
            // rejected word holds -1 and matches neither branch.
            found[it->keyword].weight += 0.6;
        }
    }

    // A word in a tag, the title and three times in the body sums to 3.0 + 2.0 + 1.8 = 6.8 and is
    // cut to 5.0. Capping before the sort makes such words tie, so their keys decide.
    for (Keyword &keyword : found)
        keyword.weight = std::min(keyword.weight, 5.0);
    std::stable_sort(found.begin(), found.end(), [](const Keyword &a, const Keyword &b) {
        if (a.weight != b.weight)
            return a.weight > b.weight;
        return keyLess(a.key, b.key);
    });
    return found;
}

} // namespace halvero
