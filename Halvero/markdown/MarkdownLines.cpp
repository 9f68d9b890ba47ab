/*
 * Classifies single Markdown lines for callers that walk a text line by line: a line goes in
 * without its line end, and out comes a plain answer or the parsed parts, with nullopt for a line
 * of another kind. No state is kept between calls, so whatever depends on neighbouring lines, such
 * as standing inside an open fence, is the caller's to track. Fences, headings and rules measure
 * the indent on the raw line before they look at the trimmed text, because trimming destroys it.
 * The literal tests rest on isChar and startsWith, which refuse a character that a combining mark
 * has changed.
 */
#include "markdown/MarkdownLines.h"

#include "text/RegexCache.h"
#include "text/Text.h"

#include <unicode/uchar.h>

using namespace Qt::StringLiterals;

namespace halvero::MDLine {

namespace {

// True when the code point at i joins the character before it (a combining
// mark, a spacing mark, a joiner or an emoji modifier). After an ASCII
// character these are the only code points that do, so this tells whether
// an ASCII character at i - 1 stands alone.
bool continuesCharacter(QStringView s, qsizetype i)
{
    if (i >= s.size())
        return false;
    const char16_t u = s[i].unicode();
    // Nothing below U+0300 has one of the three break classes tested at the end, so ASCII and
    // Latin text skips the property lookup.
    if (u < 0x300)
        return false;
    char32_t c = u;
    // Emoji modifiers lie above U+FFFF, so both halves are joined before the lookup; a high
    // surrogate without its partner is looked up as it stands.
    if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(u, s[i + 1].unicode());
    const int kind = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

bool isChar(QStringView s, qsizetype i, char16_t c)
{
    // The bound is tested first, so callers may run their index up to the end of the line and get
    // false there.
    return i < s.size() && s[i].unicode() == c && !continuesCharacter(s, i + 1);
}

// Past the leading spaces and tabs, each a whole character.
qsizetype skipSpacesAndTabs(QStringView s, qsizetype i)
{
    // A tab is compared bare because a control character takes no combining mark into its cluster;
    // a space can, and then ends the run.
    while (i < s.size() && (isChar(s, i, u' ') || s[i].unicode() == u'\t'))
        ++i;
    return i;
}

bool isAsciiDigit(QChar c)
{
    // Narrower than QChar::isDigit, which also accepts the digits of other scripts.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

bool startsWith(QStringView text, QStringView prefix, qsizetype from)
{
    // Tested before slicing, as sliced needs a range within the text. A `from` past the end makes
    // the difference negative and fails here too.
    if (from < 0 || text.size() - from < prefix.size())
        return false;
    if (text.sliced(from, prefix.size()) != prefix)
        return false;
    return !continuesCharacter(text, from + prefix.size());
}

bool isBlank(QStringView line)
{
    // A space or a tab followed by a combining mark is another character, so
    // a line holding anything but these two units is not blank.
    for (QChar c : line)
        if (c.unicode() != u' ' && c.unicode() != u'\t')
            return false;
    return true;
}

int indent(QStringView line)
{
    // Two spaces and a tab give 6 columns, and a single tab is enough to exceed the limit of 3
    // that fences, headings and rules set.
    int columns = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (isChar(line, i, u' '))
            columns += 1;
        else if (line[i].unicode() == u'\t')
            columns += 4; // a flat 4: no tab stops
        else
            break;
    }
    return columns;
}

std::optional<Fence> fence(QStringView line)
{
    if (indent(line) > 3)
        return std::nullopt;
    const QStringView trimmed = Text::trimmingWhitespace(line);
    QString marker;
    if (startsWith(trimmed, u"```"))
        marker = u"```"_s;
    else if (startsWith(trimmed, u"~~~"))
        marker = u"~~~"_s;
    else
        return std::nullopt;
    // A longer run is skipped but not recorded: "````cpp" gives the marker "```" and the language
    // "cpp", so markers can be compared for equality.
    qsizetype i = 3;
    while (isChar(trimmed, i, marker.at(0).unicode()))
        ++i;
    return Fence{marker, Text::trimmingWhitespace(trimmed.sliced(i)).toString()};
}

std::optional<std::pair<int, QString>> heading(QStringView line)
{
    if (indent(line) > 3)
        return std::nullopt;
    const QStringView trimmed = Text::trimmingWhitespace(line);
    int count = 0;
    while (isChar(trimmed, count, u'#'))
        ++count;
    if (count < 1 || count > 6)
        return std::nullopt;
    // Hashes alone, as in "##", make an empty heading; with anything behind them a whole space has
    // to come first, so "#tag" is none.
    if (count < trimmed.size() && !isChar(trimmed, count, u' '))
        return std::nullopt;
    QString text = Text::trimmingWhitespace(trimmed.sliced(count)).toString();
    // A closing run needs a space before it: "## Notes ##" gives "Notes", while "# C#" keeps its
    // hash.
    if (text.contains(u'#')) {
        if (auto closing = Regex::firstMatch(u" #+$"_s, text))
            text.remove(closing->start(), closing->end() - closing->start());
        // In "# ##" trimming has already taken the space that the pattern looks for, so a text of
        // nothing but hashes is emptied here.
        bool hashesOnly = true;
        for (QChar c : std::as_const(text))
            hashesOnly = hashesOnly && c.unicode() == u'#';
        if (hashesOnly)
            text.clear();
    }
    return std::pair{count, text};
}

bool isRule(QStringView line)
{
    if (indent(line) > 3)
        return false;
    const QStringView trimmed = Text::trimmingWhitespace(line);
    char16_t first = 0;
    int count = 0;
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        // Spaces may stand between the marks, so "- - -" counts 3; a tab between them differs from
        // the first mark and fails the line.
        if (u == u' ')
            continue;
        if (count == 0) {
            if (u != u'-' && u != u'*' && u != u'_')
                return false;
            first = u;
        } else if (u != first) {
            return false;
        }
        ++count;
    }
    return count >= 3;
}

QString unquote(QStringView line)
{
    // Leading spaces go even when no ">" follows. Then one ">" and one space are taken at most, so
    // ">  > a" gives " > a" and a nested quote loses one level per call.
    qsizetype i = 0;
    while (isChar(line, i, u' '))
        ++i;
    if (isChar(line, i, u'>')) {
        ++i;
        if (isChar(line, i, u' '))
            ++i;
    }
    return line.sliced(i).toString();
}

std::optional<ListMarker> listMarker(QStringView line)
{
    const qsizetype start = skipSpacesAndTabs(line, 0);
    qsizetype i = start;
    bool ordered = false;
    int number = 0;
    if (i < line.size() && (isChar(line, i, u'-') || isChar(line, i, u'*') || isChar(line, i, u'+'))) {
        ++i;
    } else {
        while (i < line.size() && isAsciiDigit(line[i]))
            ++i;
        // Nine digits reach 999999999 at most, which fits an int, so the conversion below cannot
        // overflow.
        const qsizetype digits = i - start;
        if (digits < 1 || digits > 9)
            return std::nullopt;
        if (!isChar(line, i, u'.') && !isChar(line, i, u')'))
            return std::nullopt;
        ordered = true;
        number = line.sliced(start, digits).toInt();
        ++i;
    }
    // White space has to follow the marker, which keeps "1.5", "**bold**" and a lone "-" from
    // being list lines.
    if (!isChar(line, i, u' ') && !(i < line.size() && line[i].unicode() == u'\t'))
        return std::nullopt;
    // "  12. [ ] a" ends up with indent 2, number 12, prefix length 6 and the text "[ ] a".
    i = skipSpacesAndTabs(line, i);
    // Every character before the text is one ASCII unit, so units count
    // characters here.
    return ListMarker{indent(line), ordered, number, line.sliced(i).toString(), int(i)};
}

QStringList cells(QStringView line)
{
    QString s = Text::trimmingWhitespace(line).toString();
    // An escaped pipe is parked as U+0001 before the outer pipes are cut and the row is split,
    // then comes back bare: "| a \| b | c |" gives "a | b" and "c".
    s.replace(u"\\|"_s, u"\u0001"_s);
    if (startsWith(s, u"|"))
        s.remove(0, 1);
    if (s.endsWith(u'|'))
        s.chop(1);
    QStringList out;
    for (QStringView piece : QStringView(s).split(u'|')) {
        QString cell = Text::trimmingWhitespace(piece).toString();
        cell.replace(u'\u0001', u'|');
        out.append(cell);
    }
    return out;
}

std::optional<QList<MDAlign>> tableAlign(QStringView line)
{
    // Dashes alone could be a rule, so a pipe or a colon is required: "---" is refused, ":--" is a
    // single column.
    if (!line.contains(u'-') || !(line.contains(u'|') || line.contains(u':')))
        return std::nullopt;
    QList<MDAlign> out;
    for (const QString &cell : cells(line)) {
        qsizetype begin = 0;
        qsizetype end = cell.size();
        while (begin < end && cell.at(begin).unicode() == u':')
            ++begin;
        while (end > begin && cell.at(end - 1).unicode() == u':')
            --end;
        // One cell without a dash between its colons, even an empty one as in "|--||", rejects the
        // whole line.
        if (begin == end)
            return std::nullopt;
        for (qsizetype i = begin; i < end; ++i)
            if (cell.at(i).unicode() != u'-')
                return std::nullopt;
        const bool leading = begin > 0;
        const bool trailing = end < cell.size();
        // ":--:" gives center and "--:" right; ":--" and "--" both give left.
        out.append(leading && trailing ? MDAlign::center : trailing ? MDAlign::right : MDAlign::left);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<ImageRef> imageOnly(QStringView line)
{
    const QStringView trimmed = Text::trimmingWhitespace(line);
    if (!startsWith(trimmed, u"![") || !trimmed.endsWith(u')'))
        return std::nullopt;
    const qsizetype open = trimmed.indexOf(u"](");
    if (open < 0)
        return std::nullopt;
    // Neither length can be negative: "](" is found at index 2 at the earliest, and the closing
    // ")" lies behind it.
    const QStringView alt = trimmed.sliced(2, open - 2);
    const QStringView inner = trimmed.sliced(open + 2, trimmed.size() - 1 - (open + 2));
    if (inner.contains(u"]("))
        return std::nullopt; // two images on one line are no image line
    QStringView src = Text::trimmingWhitespace(inner);
    // Angle brackets are tried before a title, so "<my pic.png>" keeps its space; without them
    // "b.png "t"" is cut to "b.png".
    const qsizetype close = src.indexOf(u'>');
    if (src.startsWith(u'<') && close > 0) {
        src = src.sliced(1, close - 1);
    } else if (const qsizetype title = src.indexOf(u" \""); title >= 0) {
        src = src.first(title);
    }
    return ImageRef{alt.toString(), src.toString()};
}

} // namespace halvero::MDLine
