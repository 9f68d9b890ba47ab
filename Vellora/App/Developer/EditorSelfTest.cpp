/*
 * Checks that highlighting an edited document piece by piece gives the same result as highlighting
 * its whole text afresh. Each step replaces one random line in a long-lived document, mirrors the
 * change in a plain list of lines, builds a second document from that list and compares the two
 * character by character. Formats are turned into short strings, so that a comparison is a string
 * comparison and a mismatch can be printed as it is.
 */
#include "App/Developer/EditorSelfTest.h"

#include "Writing/MarkdownHighlighter.h"
#include "text/Text.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vellora::EditorSelfTest {

namespace {

constexpr int lineCount = 50;
// The success message in notesHighlighter spells out 400, so the two have to change together.
constexpr int stepCount = 400;
constexpr int printedMismatches = 3;

const QStringList &samples()
{
    static const QStringList lines = {
        u"# 标题 **粗**"_s,
        u"正文 **粗** `码` *斜* ~~删~~"_s,
        u"- 项 [链接](https://example.com)"_s,
        u"- [x] 完成"_s,
        u"> 引用 *斜*"_s,
        u"```"_s,
        u"let a = 1 * 2 * 3"_s,
        QString(),
        u"![](a.png)"_s,
        u"---"_s,
        u"a_b_c 和 _斜_"_s,
    };
    return lines;
}

QString number(double value) { return QString::number(value, 'f', 1); }

// A document as the editor holds it: its layout exists, so edits reach the
// highlighter, and its text was set the way the editor sets it.
struct Styled {
    // Must stay before the highlighter, which takes its address on construction and is destroyed
    // first, while the document still exists.
    QTextDocument document;
    MarkdownHighlighter highlighter{&document};

    explicit Styled(const QString &text)
    {
        document.documentLayout();
        MarkdownHighlighter::setSource(document, text);
    }
};

void print(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

QList<std::pair<int, int>> lineRangesOf(const QString &text)
{
    // For "ab\n\nc" the loop appends (0, 2) and (3, 0), and the append after it adds the rest, (4,
    // 1).
    QList<std::pair<int, int>> ranges;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() == 10) {
            ranges.append({start, i - start});
            start = i + 1;
        }
    }
    ranges.append({start, int(text.size()) - start});
    return ranges;
}

QString describe(const QTextCharFormat &chars, const QTextBlockFormat &block)
{
    QString font = u"-"_s;
    // A pixel size wins over a point size. Weight and italic belong to this entry, so they appear
    // only when a size is set: 16 pixels, bold and italic reads "16.0-700i".
    if (chars.hasProperty(QTextFormat::FontPixelSize) || chars.hasProperty(QTextFormat::FontPointSize)) {
        const double size = chars.hasProperty(QTextFormat::FontPixelSize)
            ? chars.intProperty(QTextFormat::FontPixelSize)
            : chars.fontPointSize();
        font = number(size) + u'-' + QString::number(chars.fontWeight()) + (chars.fontItalic() ? u"i"_s : QString());
    }
    QString colour = u"-"_s;
    if (chars.hasProperty(QTextFormat::ForegroundBrush))
        colour = chars.foreground().color().name(QColor::HexArgb);
    const QString paragraph = number(block.lineHeight()) + u'/' + QString::number(block.lineHeightType()) + u'/'
        + number(block.bottomMargin());
    QString out = font + u' ' + colour + u' ' + paragraph;
    if (chars.fontUnderline())
        out += u" u"_s;
    if (chars.fontStrikeOut())
        out += u" s"_s;
    return out;
}

QString describeAt(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return u"-"_s;
    QTextCharFormat chars;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length()) {
            chars = fragment.charFormat();
            break;
        }
    }
    // Fragment positions count from the start of the document, but layout ranges count from the
    // start of the block. Ranges are merged in order, so a later one overrides an earlier one
    // where both set a property.
    const int offset = position - block.position();
    if (const QTextLayout *layout = block.layout()) {
        for (const QTextLayout::FormatRange &range : layout->formats())
            if (offset >= range.start && offset < range.start + range.length)
                chars.merge(range.format);
    }
    return describe(chars, block.blockFormat());
}

std::optional<QString> firstDifference(const QTextDocument &edited, const QTextDocument &fresh)
{
    const QString text = edited.toRawText();
    // Only the edited document's length bounds the loop; compareEdits compares the texts
    // separately.
    for (int p = 0; p < text.size(); ++p) {
        const QString local = describeAt(edited, p);
        const QString whole = describeAt(fresh, p);
        if (local == whole)
            continue;
        const QString line = halvero::Text::trimmingWhitespaceAndNewlines(edited.findBlock(p).text());
        return u"位置 "_s + QString::number(p) + u"（行“"_s + line + u"”）局部="_s + local + u" 整篇="_s + whole;
    }
    return std::nullopt;
}

quint64 below(quint64 n, const std::function<quint64()> &bits)
{
    if (n == 0)
        return 0;
    // For n = 3 the threshold is 1, so only the word 0 is drawn again and the other 2^64 - 1 words
    // split evenly into three. The test for zero above also keeps this remainder from dividing by
    // zero.
    const quint64 threshold = (0 - n) % n; // 2^64 mod n
    while (true) {
        const unsigned __int128 product = static_cast<unsigned __int128>(bits()) * n;
        if (quint64(product) >= threshold)
            return quint64(product >> 64);
    }
}

int compareEdits(const QStringList &lines, int count, int steps, const std::function<quint64(quint64)> &random,
                 const std::function<void(const QString &)> &report)
{
    QStringList current;
    for (int i = 0; i < count; ++i)
        current.append(lines.at(i % lines.size()));
    Styled edited(current.join(u'\n'));

    int differing = 0;
    for (int step = 0; step < steps; ++step) {
        // Raw text separates blocks with U+2029. Swapping it for a line feed is one character for
        // one, so the ranges remain valid cursor positions, and their indexes match those of the
        // line list.
        const QList<std::pair<int, int>> ranges = lineRangesOf(edited.document.toRawText().replace(
            QChar::ParagraphSeparator, u'\n'));
        const int target = int(random(quint64(ranges.size())));
        const QString replacement = lines.at(int(random(quint64(lines.size()))));

        // One edit block, as a keystroke or a paste is.
        QTextCursor cursor(&edited.document);
        cursor.beginEditBlock();
        cursor.setPosition(ranges[target].first);
        cursor.setPosition(ranges[target].first + ranges[target].second, QTextCursor::KeepAnchor);
        cursor.insertText(replacement);
        cursor.endEditBlock();
        current[target] = replacement;

        const Styled fresh(current.join(u'\n'));
        // The texts are compared only when no format differs, so a step counts once at most. Later
        // mismatches are still counted after printing stops.
        if (const auto difference = firstDifference(edited.document, fresh.document)) {
            ++differing;
            if (differing <= printedMismatches)
                report(u"纪要高亮第 "_s + QString::number(step) + u" 步不一致："_s + *difference);
        } else if (edited.document.toRawText() != fresh.document.toRawText()) {
            ++differing;
            if (differing <= printedMismatches)
                report(u"纪要高亮第 "_s + QString::number(step) + u" 步文字不一致"_s);
        }
    }
    return differing;
}

bool notesHighlighter()
{
    // The system generator takes no seed, so each run makes a different series of edits.
    const auto random = [](quint64 n) { return below(n, [] { return QRandomGenerator::system()->generate64(); }); };
    const int differing = compareEdits(samples(), lineCount, stepCount, random, print);
    if (differing == 0)
        print(u"✔ 纪要编辑器局部高亮和整篇一致（400 次随机修改）"_s);
    else
        print(u"✘ 纪要高亮 "_s + QString::number(differing) + u" 次不一致"_s);
    return differing == 0;
}

} // namespace vellora::EditorSelfTest
