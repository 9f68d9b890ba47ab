/*
 * Parses Markdown text into a list of blocks. parse() on a string normalises line ends and cuts
 * the text into numbered views; parseLevel() then walks the lines, and the first matching test
 * decides the block and how many lines it takes. Quotes are stripped of one level and parsed again
 * by recursion, while lists go to parseList(), which hands back where to go on. The lines do not
 * own their text, so the string behind them must live until parsing ends.
 */
#include "markdown/Markdown.h"

#include "markdown/MarkdownLines.h"
#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace halvero {

bool MDBlock::Quote::operator==(const Quote &other) const
{
    return blocks == other.blocks;
}

MDBlock MDBlock::quote(QList<MDBlock> blocks)
{
    return {Quote{std::move(blocks)}};
}

namespace Markdown {

namespace {

// A quote line: the ">" may stand after at most three columns of indent.
bool isQuoteLine(QStringView line)
{
    return MDLine::indent(line) <= 3 && MDLine::startsWith(Text::trimmingWhitespace(line), u">");
}

// The line inside one quote level. Unlike MDLine::unquote, any horizontal
// whitespace before the ">" goes, not only spaces: a no-break or ideographic
// space there would otherwise leave the ">" in place and the quote rule would
// take the same line again and again.
QStringView insideQuote(QStringView line)
{
    QStringView rest = line;
    while (!rest.isEmpty() && Text::isWhitespace(rest.front().unicode()))
        rest = rest.sliced(1);
    if (MDLine::startsWith(rest, u">")) {
        rest = rest.sliced(1);
        // Only one space after the ">" goes: ">   - a" keeps two spaces before its marker, so the
        // indent of a nested list survives.
        if (MDLine::startsWith(rest, u" "))
            rest = rest.sliced(1);
    }
    return rest;
}

// Needs the next line too: a "|" makes no table without an alignment row below it. parseLevel()
// dereferences tableAlign() on the strength of this check.
bool startsTable(const QList<Line> &lines, int i)
{
    return i + 1 < lines.size() && lines[i].text.contains(u'|')
        && MDLine::tableAlign(lines[i + 1].text).has_value();
}

// Mirrors the tests in parseLevel(). A block kind added there but not here would be swallowed as
// text whenever it directly follows a paragraph line.
bool endsParagraph(const QList<Line> &lines, int i)
{
    const QStringView line = lines[i].text;
    return MDLine::isBlank(line) || MDLine::fence(line) || MDLine::heading(line) || MDLine::isRule(line)
        || isQuoteLine(line) || MDLine::listMarker(line) || MDLine::imageOnly(line) || startsTable(lines, i);
}

template <typename T>
void fitTo(QList<T> &list, qsizetype count, const T &filler)
{
    if (list.size() > count)
        list.resize(count);
    while (list.size() < count)
        list.append(filler);
}

} // namespace

QString normalize(const QString &text)
{
    return Text::normalizingLineEnds(text);
}

QList<MDBlock> parse(const QString &text)
{
    const QString normalized = normalize(text);
    QList<Line> lines;
    lines.reserve(normalized.count(u'\n') + 1);
    const QStringView all(normalized);
    qsizetype start = 0;
    int index = 0;
    // Empty text still yields one line, and "a" with a line end yields "a" and an empty one. The
    // index stays with a line through quotes, so list items can report their place in the source.
    while (true) {
        const qsizetype end = all.indexOf(u'\n', start);
        if (end < 0) {
            lines.append({index, all.sliced(start)});
            break;
        }
        lines.append({index++, all.sliced(start, end - start)});
        start = end + 1;
    }
    return parse(lines);
}

namespace {

// Quotes nest by recursion; past this depth the rest of a quote is kept as
// plain text, so that a pasted run of thousands of ">" cannot exhaust the
// stack. No real text nests quotes anywhere near this deep.
constexpr int maxQuoteDepth = 64;

QList<MDBlock> parseLevel(const QList<Line> &lines, int depth);

} // namespace

QList<MDBlock> parse(const QList<Line> &lines)
{
    return parseLevel(lines, 0);
}

namespace {

// Every branch has to move i forward, or the loop would not end. The order matters where a line
// fits two kinds: the rule test stands before the list test, so such a line becomes a rule.
QList<MDBlock> parseLevel(const QList<Line> &lines, int depth)
{
    QList<MDBlock> blocks;
    const int count = int(lines.size());
    int i = 0;
    while (i < count) {
        const QStringView line = lines[i].text;

        if (MDLine::isBlank(line)) {
            ++i;
            continue;
        }

        if (const auto fence = MDLine::fence(line)) {
            // The closing line need only begin with the opening marker after trimming. Without
            // one, end reaches count and the rest of this level becomes code.
            int end = i + 1;
            while (end < count && !MDLine::startsWith(Text::trimmingWhitespace(lines[end].text), fence->marker))
                ++end;
            QString body;
            for (int j = i + 1; j < end; ++j) {
                // Tests the position rather than an empty body, so blank lines at the top of the
                // code survive.
                if (j > i + 1)
                    body += u'\n';
                body += lines[j].text;
            }
            blocks.append(MDBlock::code(fence->lang, body));
            i = end < count ? end + 1 : count;
            continue;
        }

        if (const auto heading = MDLine::heading(line)) {
            blocks.append(MDBlock::heading(heading->first, heading->second));
            ++i;
            continue;
        }

        if (MDLine::isRule(line)) {
            blocks.append(MDBlock::rule());
            ++i;
            continue;
        }

        if (isQuoteLine(line)) {
            // Depths 0 to 63 open a quote, so at most 64 nest; here the ">" signs stay in the
            // text.
            if (depth >= maxQuoteDepth) {
                QString text;
                while (i < count && isQuoteLine(lines[i].text)) {
                    if (!text.isEmpty())
                        text += u'\n';
                    text += Text::trimmingWhitespace(lines[i].text);
                    ++i;
                }
                blocks.append(MDBlock::paragraph(text));
                continue;
            }
            QList<Line> inner;
            while (i < count && isQuoteLine(lines[i].text)) {
                inner.append({lines[i].index, insideQuote(lines[i].text)});
                ++i;
            }
            blocks.append(MDBlock::quote(parseLevel(inner, depth + 1)));
            continue;
        }

        if (MDLine::listMarker(line)) {
            ListParse list = parseList(lines, i);
            blocks.append(MDBlock::list(std::move(list.items)));
            i = list.next;
            continue;
        }

        if (startsTable(lines, i)) {
            const QStringList header = MDLine::cells(line);
            QList<MDAlign> align = *MDLine::tableAlign(lines[i + 1].text);
            fitTo(align, header.size(), MDAlign::left);
            QList<QStringList> rows;
            i += 2;
            while (i < count && lines[i].text.contains(u'|') && !MDLine::isBlank(lines[i].text)) {
                QStringList row = MDLine::cells(lines[i].text);
                // With a header of three cells, a row of two gains an empty one and a row of four
                // loses its last.
                fitTo(row, header.size(), QString());
                rows.append(row);
                ++i;
            }
            blocks.append(MDBlock::table(header, align, rows));
            continue;
        }

        if (const auto image = MDLine::imageOnly(line)) {
            blocks.append(MDBlock::image(image->alt, image->src));
            ++i;
            continue;
        }

        // The first line is taken unchecked, since all tests above have refused it; that also
        // guarantees progress.
        QString paragraph = Text::trimmingWhitespace(line).toString();
        for (++i; i < count && !endsParagraph(lines, i); ++i) {
            paragraph += u'\n';
            paragraph += Text::trimmingWhitespace(lines[i].text);
        }
        blocks.append(MDBlock::paragraph(paragraph));
    }
    return blocks;
}

} // namespace

ListParse parseList(const QList<Line> &lines, int from)
{
    ListParse result;
    QList<int> indents;
    const int count = int(lines.size());
    int i = std::max(from, 0);
    for (; i < count; ++i) {
        const QStringView line = lines[i].text;

        if (auto marker = MDLine::listMarker(line)) {
            // indents holds the open levels, strictly increasing. After indents 0, 2 and 4, a
            // marker at 1 drops 4 and 2 and adds 1, giving level 1. A level thus grows by at most
            // one from item to item, however far the next is indented.
            while (!indents.isEmpty() && indents.last() > marker->indent)
                indents.removeLast();
            if (indents.isEmpty() || indents.last() < marker->indent)
                indents.append(marker->indent);

            MDListItem item;
            item.level = int(indents.size()) - 1;
            item.ordered = marker->ordered;
            item.number = marker->number;
            item.line = lines[i].index;
            QString text = std::move(marker->text);
            // Each box test works on what the one before left.
            if (MDLine::startsWith(text, u"[ ] ")) {
                item.task = false;
                text.remove(0, 4);
            }
            if (MDLine::startsWith(text, u"[x] ")) {
                item.task = true;
                text.remove(0, 4);
            }
            if (MDLine::startsWith(text, u"[X] ")) {
                item.task = true;
                text.remove(0, 4);
            }
            // A box with nothing after it has no trailing space, so the tests above miss it.
            if (text == u"[ ]"_s) {
                item.task = false;
                text.clear();
            } else if (text == u"[x]"_s || text == u"[X]"_s) {
                item.task = true;
                text.clear();
            }
            item.text = std::move(text);
            result.items.append(std::move(item));
            continue;
        }

        if (MDLine::isBlank(line)) {
            // One blank line between items is allowed; a second one ends the list, because the
            // line after the first is then no marker.
            if (i + 1 < count && MDLine::listMarker(lines[i + 1].text))
                continue;
            break;
        }

        if (result.items.isEmpty() || MDLine::heading(line) || MDLine::fence(line) || isQuoteLine(line)
            || MDLine::isRule(line))
            break;

        QString &text = result.items.last().text;
        text += u'\n';
        text += Text::trimmingWhitespace(line);
    }
    // A position in lines, not a Line::index; within a quote the two can differ.
    result.next = i;
    return result;
}

} // namespace Markdown
} // namespace halvero
