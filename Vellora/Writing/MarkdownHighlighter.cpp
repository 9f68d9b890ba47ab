/*
 * Styles Markdown source line by line while leaving its text unchanged. highlightBlock() passes
 * each line and the fence state of the line before to styleLine(), which gives every character a
 * small Style: first from the kind of line, then from the inline marks. Runs of equal styles
 * become text formats, cached in m_formats by their key. setSource() fills a document with the
 * margins and paragraph format this styling expects, and apply() restyles a range or the whole
 * document on request.
 */
#include "Writing/MarkdownHighlighter.h"

#include "markdown/LiveMarkdown.h"
#include "markdown/MarkdownLines.h"
#include "markdown/MarkdownText.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"
#include "text/RegexCache.h"
#include "text/Text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

using Style = MarkdownHighlighter::Style;
using Colour = MarkdownHighlighter::Colour;

// Size 0 is the body, 1 the code font, and 2 to 7 stand for heading levels 1 to 6. styleLine()
// writes these numbers and format() turns them back into fonts. A weight of 0 is normal.
constexpr quint8 bodySizeIndex = 0;
constexpr quint8 monoSizeIndex = 1;
constexpr quint8 semibold = 1;
constexpr quint8 bold = 2;

// The inline patterns, in the order they claim text: an earlier kind wins,
// so nothing is bold inside code or a link, and "**" wins over "*".
enum Inline { Code, Link, BoldStars, BoldUnderscores, Strike, ItalicStar, ItalicUnderscore, InlineCount };

// The array is indexed by Inline, so its order must match the enum. In the link pattern, group 1
// is the shown text, and the lookbehind keeps an image's brackets from matching.
const std::array<QString, InlineCount> &inlinePatterns()
{
    static const std::array<QString, InlineCount> patterns = {
        u"`[^`\n]+`"_s,
        uR"re((?<!!)\[([^\]\n]+)\]\(([^)\n]*)\))re"_s,
        uR"re(\*\*(?=\S)(.+?)(?<=\S)\*\*)re"_s,
        uR"re(__(?=\S)(.+?)(?<=\S)__)re"_s,
        uR"re(~~(?=\S)(.+?)(?<=\S)~~)re"_s,
        // A mark that touches a word character (a decomposed accent counts
        // as one) is no mark.
        uR"re((?<![*\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}])\*(?=\S)([^*\n]+?)(?<=\S)\*(?![*\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}]))re"_s,
        uR"re((?<![_\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}])_(?=\S)([^_\n]+?)(?<=\S)_(?![_\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}]))re"_s,
    };
    return patterns;
}

// A pattern can only match where its marks are; testing for them first keeps
// most lines away from the regex engine.
bool mayMatch(Inline kind, QStringView line)
{
    switch (kind) {
    case Code: return line.contains(u'`');
    case Link: return line.contains(u'[') && line.contains(u"](");
    case BoldStars: return line.contains(u"**");
    case BoldUnderscores: return line.contains(u"__");
    case Strike: return line.contains(u"~~");
    case ItalicStar: return line.contains(u'*');
    case ItalicUnderscore: return line.contains(u'_');
    case InlineCount: break;
    }
    return false;
}

// A half-open range: end is one past the last character.
struct Span {
    int start;
    int end;
};

void paint(QList<Style> &styles, int from, int to, auto &&change)
{
    // Clamping here lets callers pass ranges that reach past the line.
    from = std::max(from, 0);
    to = std::min(to, int(styles.size()));
    for (int i = from; i < to; ++i)
        change(styles[i]);
}

void setColour(QList<Style> &styles, int from, int to, Colour colour)
{
    paint(styles, from, to, [colour](Style &s) { s.colour = colour; });
}

// Works over the styles the line already has, so a field that a mark doesn't set keeps its value.
// Marks don't nest: in "**a *b* c**" the bold match claims 0 to 11, and the italic match at 4 to 7
// is dropped because it overlaps.
void highlightInline(const QString &line, QList<Style> &styles)
{
    const QStringView view(line);
    if (!view.contains(u'`') && !view.contains(u'[') && !view.contains(u'*') && !view.contains(u'_')
        && !view.contains(u'~'))
        return;

    QList<Span> claimed;
    const auto overlaps = [&claimed](const Span &s) {
        for (const Span &c : claimed)
            if (s.start < c.end && c.start < s.end)
                return true;
        return false;
    };

    for (int k = 0; k < InlineCount; ++k) {
        const auto kind = Inline(k);
        if (!mayMatch(kind, view))
            continue;
        for (const halvero::RegexMatch &m : halvero::Regex::allMatches(inlinePatterns()[kind], line)) {
            const Span match{int(m.start()), int(m.end())};
            if (overlaps(match))
                continue;
            claimed.append(match);
            switch (kind) {
            case Code:
                // The code font replaces the line's, weight included.
                paint(styles, match.start + 1, match.end - 1, [](Style &s) {
                    s.size = monoSizeIndex;
                    s.weight = 0;
                    s.colour = Colour::Pink;
                });
                setColour(styles, match.start, match.start + 1, Colour::Tertiary);
                setColour(styles, match.end - 1, match.end, Colour::Tertiary);
                break;
            case Link: {
                const int textStart = int(m.start(1));
                const int textEnd = int(m.end(1));
                paint(styles, textStart, textEnd, [](Style &s) {
                    s.colour = Colour::Accent;
                    s.underline = true;
                });
                // For "[hi](u)" the match is 0 to 7 and the text 1 to 3, so the opening bracket
                // and everything from 3 on, target included, turn grey.
                setColour(styles, match.start, match.start + 1, Colour::Tertiary);
                setColour(styles, textEnd, match.end, Colour::Tertiary);
                break;
            }
            case BoldStars:
            case BoldUnderscores:
                // Only the weight changes, so bold in a heading keeps its size.
                paint(styles, match.start + 2, match.end - 2, [](Style &s) { s.weight = semibold; });
                setColour(styles, match.start, match.start + 2, Colour::Tertiary);
                setColour(styles, match.end - 2, match.end, Colour::Tertiary);
                break;
            case Strike:
                paint(styles, match.start + 2, match.end - 2, [](Style &s) {
                    s.strike = true;
                    s.colour = Colour::Secondary;
                });
                setColour(styles, match.start, match.start + 2, Colour::Tertiary);
                setColour(styles, match.end - 2, match.end, Colour::Tertiary);
                break;
            case ItalicStar:
            case ItalicUnderscore:
                paint(styles, match.start + 1, match.end - 1, [](Style &s) { s.italic = true; });
                setColour(styles, match.start, match.start + 1, Colour::Tertiary);
                setColour(styles, match.end - 1, match.end, Colour::Tertiary);
                break;
            case InlineCount:
                break;
            }
        }
    }
}

int headingLevel(QStringView line)
{
    int hashes = 0;
    while (hashes < 7 && halvero::MDLine::startsWith(line, u"#", hashes))
        ++hashes;
    // The space is required: "## a" is level 2, while "##a" and a line with seven hashes give 0.
    // An indented hash isn't counted either, because counting starts at the first character.
    if (hashes >= 1 && hashes <= 6 && halvero::MDLine::startsWith(line, u" ", hashes))
        return hashes;
    return 0;
}

// The core's own rule test, asked only where a rule can start.
bool isRule(QStringView line, QStringView trimmed)
{
    // Must come first, as an empty view has no front character to read.
    if (trimmed.isEmpty())
        return false;
    const char16_t first = trimmed.front().unicode();
    if (first != u'-' && first != u'*' && first != u'_')
        return false;
    return std::holds_alternative<halvero::LiveMarkdown::Block::Rule>(halvero::LiveMarkdown::block(line).value);
}

// Gives a fixed colour for one look, not one that follows later changes; that is why a new look or
// accent needs a restyle.
QColor resolve(Colour colour, bool dark)
{
    switch (colour) {
    case Colour::Label: return Theme::text().resolved(dark);
    case Colour::Secondary: return Theme::text2().resolved(dark);
    case Colour::Tertiary: return Theme::text3().resolved(dark);
    case Colour::Pink: return Theme::dynamic(0xFF2D55, 0xFF375F).resolved(dark);
    case Colour::Accent: return AccentStore::shared().color(1).resolved(dark);
    }
    return Theme::text().resolved(dark);
}

} // namespace

quint32 MarkdownHighlighter::Style::key() const
{
    // Size fills bits 0 to 7, weight 8 to 11, colour 12 to 15, and the three flags one bit each
    // from 16. Size 3 with weight 2 gives 3 + 512 = 515 before colour and flags. A weight or
    // colour above 15 would spill into its neighbour and let two styles share a cached format, and
    // a new Style field needs bits of its own here.
    return quint32(size) | quint32(weight) << 8 | quint32(colour) << 12 | quint32(italic) << 16
        | quint32(underline) << 17 | quint32(strike) << 18;
}

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    // Colours are resolved when a line is styled, so a new look or accent
    // needs a pass over every line.
    const auto restyle = [this] {
        // An accent change alters the colour but not the key, so formats left in the cache would
        // bring the old accent back.
        m_formats.clear();
        rehighlight();
    };
    connect(&Appearance::shared(), &Appearance::changed, this, restyle);
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, restyle);
}

MarkdownHighlighter::~MarkdownHighlighter() = default;

QFont MarkdownHighlighter::bodyFont() { return Theme::font(bodySize); }

QFont MarkdownHighlighter::monoFont()
{
    QFont font = Theme::font(monoSize);
    font.setFamilies({u"Noto Sans Mono CJK SC"_s, u"DejaVu Sans Mono"_s});
    font.setStyleHint(QFont::Monospace);
    return font;
}

double MarkdownHighlighter::headingSize(int level)
{
    static constexpr double sizes[] = {22, 18, 16, 15, 14, 14};
    // Levels outside 1 to 6 take the nearest size, so the index stays inside the array.
    return sizes[std::clamp(level, 1, 6) - 1];
}

QTextBlockFormat MarkdownHighlighter::paragraph()
{
    QTextBlockFormat format;
    // LineDistanceHeight adds the spacing to the line's natural height, so larger heading lines
    // aren't squeezed.
    format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(paragraphSpacing);
    return format;
}

QTextCharFormat MarkdownHighlighter::baseFormat() { return format(Style{}, Appearance::isDark()); }

bool MarkdownHighlighter::isFence(QStringView line)
{
    // Trimming first lets an indented fence count, and text after the marks, such as a language
    // name, doesn't matter.
    const QStringView trimmed = halvero::Text::trimmingWhitespace(line);
    return halvero::MDLine::startsWith(trimmed, u"```") || halvero::MDLine::startsWith(trimmed, u"~~~");
}

void MarkdownHighlighter::prepare(QTextDocument &document)
{
    document.setDefaultFont(bodyFont());
    // Setting the document margin also writes the root frame's margins, so it has to come before
    // the vertical insets are set below.
    document.setDocumentMargin(0);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setTopMargin(verticalInset);
    frame.setBottomMargin(verticalInset);
    frame.setLeftMargin(0);
    frame.setRightMargin(0);
    document.rootFrame()->setFrameFormat(frame);
}

void MarkdownHighlighter::setSource(QTextDocument &document, const QString &text)
{
    const bool undo = document.isUndoRedoEnabled();
    // Turning undo off also empties the undo stack, so loading a text can't be undone and the
    // steps before it are gone. The previous setting returns once the text is in.
    document.setUndoRedoEnabled(false);
    document.clear();
    prepare(document);
    // Lines made by inserting text take the format of the line they split, so
    // the paragraph format set on the one empty line reaches every line.
    QTextCursor cursor(&document);
    cursor.setBlockFormat(paragraph());
    cursor.insertText(text);
    document.setUndoRedoEnabled(undo);
}

// Returns one style per character of the line and whether the next line starts inside a fence. The
// order of the tests is the precedence: fence marker, fenced text, heading, rule, quote, then list
// and image.
std::pair<QList<MarkdownHighlighter::Style>, bool> MarkdownHighlighter::styleLine(const QString &line, bool inFence)
{
    QList<Style> styles(line.size());
    const QStringView view(line);

    // Tested before inFence, because the closing marker is itself a line inside the fence. A
    // marker flips the state: the first makes the following lines code, the next ends that.
    if (isFence(view)) {
        for (Style &s : styles) {
            s.size = monoSizeIndex;
            s.colour = Colour::Tertiary;
        }
        return {styles, !inFence};
    }
    // Fenced text returns before the inline pass, so stars or brackets in code get no styling.
    if (inFence) {
        for (Style &s : styles)
            s.size = monoSizeIndex;
        return {styles, true};
    }

    const QStringView trimmed = halvero::Text::trimmingWhitespace(view);
    if (const int level = headingLevel(view)) {
        for (Style &s : styles) {
            // Level 3 becomes size 4, and format() subtracts 1 again to ask headingSize() for
            // level 3, which is 16.
            s.size = quint8(2 + level - 1);
            s.weight = bold;
        }
        setColour(styles, 0, level, Colour::Tertiary);
    } else if (isRule(view, trimmed)) {
        setColour(styles, 0, int(styles.size()), Colour::Tertiary);
        // Returns here so that the inline patterns don't read the rule's own stars or underscores
        // as marks.
        return {styles, false};
    } else if (trimmed.startsWith(u'>')) {
        setColour(styles, 0, int(styles.size()), Colour::Secondary);
        // Searched for because the mark may be indented; the trimmed line starts with it, so it is
        // found.
        const int mark = int(view.indexOf(u'>'));
        setColour(styles, mark, mark + 1, Colour::Tertiary);
    } else {
        if (const auto prefix = halvero::Markdown::listPrefixLength(line)) {
            // The cap keeps p within the line, since it is also where the styling of a ticked item
            // starts.
            const int p = std::min(*prefix, int(line.size()));
            setColour(styles, 0, p, Colour::Tertiary);
            if (view.contains(u"[x] ") || view.contains(u"[X] "))
                paint(styles, p, int(styles.size()), [](Style &s) {
                    s.colour = Colour::Secondary;
                    s.strike = true;
                });
        }
        if (trimmed.startsWith(u"!["))
            setColour(styles, 0, int(styles.size()), Colour::Tertiary);
    }
    // Runs after the line's own colours so that inline ones win: a link in a quote gets the
    // accent, and the words around it stay secondary.
    highlightInline(line, styles);
    return {styles, false};
}

QTextCharFormat MarkdownHighlighter::format(const Style &style, bool dark)
{
    QFont font;
    if (style.size == monoSizeIndex)
        font = monoFont();
    else if (style.size == bodySizeIndex)
        font = bodyFont();
    else
        font = Theme::font(headingSize(style.size - 1));
    // Set for every style, so the weight comes from the Style and not from the font that Theme or
    // monoFont() returned.
    font.setWeight(style.weight == bold ? QFont::Bold : style.weight == semibold ? QFont::DemiBold : QFont::Normal);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strike);

    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(resolve(style.colour, dark));
    return format;
}

// The range is a start and a length in document positions; without one the whole document is
// restyled.
void MarkdownHighlighter::apply(std::optional<std::pair<int, int>> dirty)
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    if (!dirty) {
        rehighlight();
        return;
    }
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less.
    const int last = std::max(0, doc->characterCount() - 1);
    const int from = std::clamp(dirty->first, 0, last);
    // The lower bound is from, so a negative length becomes an empty range, which still restyles
    // the line it sits on.
    const int to = std::clamp(dirty->first + dirty->second, from, last);
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        // An empty line at the range's end still counts as meeting it.
        if (block.position() > to)
            break;
        // If a line's fence state changes, QSyntaxHighlighter carries on into the lines after it,
        // even past the range.
        rehighlightBlock(block);
    }
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    const auto [styles, nextInFence] = styleLine(text, previousBlockState() == InsideFence);
    // The stored state is how a fence reaches further lines: when it differs from before, Qt
    // restyles the next line too, so typing an opening marker recolours what follows.
    setCurrentBlockState(nextInFence ? InsideFence : OutsideFence);

    const bool dark = Appearance::isDark();
    // The key doesn't hold the look, so formats made for light would otherwise be reused in dark.
    if (dark != m_formatsDark) {
        m_formats.clear();
        m_formatsDark = dark;
    }
    int start = 0;
    // Each run of equal styles gets one setFormat() call: "**ab**" needs three, for 0 to 2, 2 to 4
    // and 4 to 6. An empty line needs none.
    while (start < styles.size()) {
        int end = start + 1;
        while (end < styles.size() && styles[end] == styles[start])
            ++end;
        const quint32 key = styles[start].key();
        auto it = m_formats.constFind(key);
        if (it == m_formats.constEnd())
            it = m_formats.insert(key, format(styles[start], dark));
        setFormat(start, end - start, *it);
        start = end;
    }
}

} // namespace vellora
