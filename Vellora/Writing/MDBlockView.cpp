/*
 * Turns parsed Markdown blocks into views that are laid out, painted and hit-tested through plain
 * calls. MDBlockView::make() picks the view for a block and records figures for a height estimate;
 * MDBlockStack piles the views up, laying them out down to a limit and using estimates below it.
 * Layout has to come before painting and hit-testing, which read the positions it stored. Points
 * are converted to a block's own coordinates on the way down, and text origins are shifted back on
 * the way up. A quote holds a stack of its own, so these paths recurse.
 */
#include "Writing/MDBlockView.h"

#include "aids/ArticleComposer.h"
#include "Writing/MDImageView.h"
#include "Writing/MDListView.h"
#include "Writing/MDTableView.h"
#include "Writing/MDText.h"
#include "Support/AccentStore.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "text/Text.h"

#include <QPainter>

#include <algorithm>
#include <limits>

using namespace halvero;

namespace vellora {

namespace {

constexpr double paragraphSize = 14;
constexpr double paragraphLineSpacing = 5;
constexpr double codeSize = 12.5;
constexpr double codeLineSpacing = 3;
constexpr double codePadding = 14;
constexpr double codeGap = 6;
constexpr double ruleMargin = 6;
// Counted in graphemes; a longer label leaves the quote a plain one.
constexpr int calloutLabelLimit = 12;

// A heading or a paragraph: one selectable text.
class TextBlockView : public MDBlockView {
public:
    TextBlockView(const QString &source, double size, QFont::Weight weight, double lineSpacing, double top,
                  const MDContext &ctx, bool printMode)
        : MDBlockView(ctx, printMode), m_top(top),
          m_text(MDInline::render(source, size), {Theme::font(size, weight), Theme::text().color(), lineSpacing})
    {
    }

    // The space above a heading belongs to the block's height: with a top of 10 and 23 of text the
    // block is 33 high, and the text is painted and hit 10 down.
    double layout(double width) override { return m_height = m_top + m_text.layout(width); }
    void paint(QPainter &painter, QPointF origin) const override
    {
        m_text.paint(painter, origin + QPointF(0, m_top));
    }
    MDHit hit(QPointF point) override
    {
        // Any point that is not on a link counts as text, even beside or above the words. The hit
        // points into this view, so it must not outlive it.
        MDHit hit;
        hit.text = &m_text;
        hit.textOrigin = QPointF(0, m_top);
        if (auto link = m_text.linkAt(point - hit.textOrigin)) {
            hit.kind = MDHit::Kind::link;
            hit.link = *link;
        } else {
            hit.kind = MDHit::Kind::text;
        }
        return hit;
    }

private:
    double m_top;
    MDText m_text;
};

class RuleView : public MDBlockView {
public:
    using MDBlockView::MDBlockView;
    double layout(double width) override
    {
        m_width = width;
        // 6 above, 1 for the line and 6 below: 13 at any width.
        return m_height = ruleMargin * 2 + 1;
    }
    void paint(QPainter &painter, QPointF origin) const override
    {
        painter.fillRect(QRectF(origin.x(), origin.y() + ruleMargin, m_width, 1), Theme::cardBorder().color());
    }

private:
    double m_width = 0;
};

// Code on a raised panel: on screen long lines scroll sideways, in print they wrap.
class CodeView : public MDBlockView {
public:
    CodeView(const MDBlock::Code &code, const MDContext &ctx, bool printMode)
        : MDBlockView(ctx, printMode),
          m_code(code.text, {Theme::monospacedDigits(codeSize), Theme::text().color(), codeLineSpacing,
                             Qt::AlignLeft, printMode})
    {
        // m_lang stays null when the block names no language, so layout and painting test it
        // first.
        if (!code.lang.isEmpty())
            m_lang = std::make_unique<MDText>(code.lang, MDText::Style{Theme::meta(), Theme::text3().color()});
    }

    // Works downwards and remembers where the code starts. With a label 12 high and code 40 high,
    // the code starts at 14 + 12 + 6 = 32 and the panel is 32 + 40 + 14 = 86 high.
    double layout(double width) override
    {
        m_width = width;
        const double inner = std::max(width - codePadding * 2, 1.0);
        double y = codePadding;
        if (m_lang)
            y += m_lang->layout(inner) + codeGap;
        m_codeTop = y;
        y += m_code.layout(inner);
        // A wider panel leaves less to scroll, so an old offset could now lie past the end. This
        // needs the new m_width and the code's new layout, hence its place after both.
        m_scroll = std::clamp(m_scroll, 0.0, maxScroll());
        return m_height = y + codePadding;
    }

    void paint(QPainter &painter, QPointF origin) const override
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel(origin, QSizeF(m_width, m_height));
        painter.fillPath(continuousRoundedRect(panel, 8), Theme::raised().color());
        if (m_lang)
            m_lang->paint(painter, origin + QPointF(codePadding, codePadding));
        // Keeps scrolled lines off the side padding. Intersecting preserves a clip the caller has
        // set, such as the slice of a printed page.
        painter.setClipRect(QRectF(origin.x() + codePadding, origin.y(), m_width - codePadding * 2, m_height),
                            Qt::IntersectClip);
        m_code.paint(painter, origin + QPointF(codePadding - m_scroll, m_codeTop));
        painter.restore();
    }

    MDHit hit(QPointF point) override
    {
        // In print the code offers nothing to select.
        if (m_printMode)
            return {};
        MDHit hit;
        hit.kind = MDHit::Kind::text;
        hit.text = &m_code;
        // Moves left with the scroll offset, exactly as in paint(), so that a point maps to the
        // character drawn there.
        hit.textOrigin = QPointF(codePadding - m_scroll, m_codeTop);
        (void)point;
        return hit;
    }

    bool scrollSideways(QPointF, double dx) override
    {
        const double next = std::clamp(m_scroll + dx, 0.0, maxScroll());
        // False tells the caller that nothing moved: the code fits, or it is already at that end.
        if (next == m_scroll)
            return false;
        m_scroll = next;
        return true;
    }

private:
    double maxScroll() const
    {
        // Code 500 wide in a panel of 300 has 272 visible, so it scrolls by up to 228. In print
        // the lines wrap and the offset stays 0.
        return m_printMode ? 0 : std::max(0.0, m_code.naturalWidth() - (m_width - codePadding * 2));
    }

    MDText m_code;
    std::unique_ptr<MDText> m_lang;
    double m_width = 0;
    double m_codeTop = 0;
    double m_scroll = 0;
};

// A quote: a plain one with an accent bar, or a callout with a header row.
class QuoteView : public MDBlockView {
public:
    // In a callout the first paragraph becomes the header row, so the stack gets the blocks after
    // it.
    QuoteView(const MDBlock::Quote &quote, const MDContext &ctx, bool printMode)
        : MDBlockView(ctx, printMode), m_callout(callout(quote.blocks)),
          m_blocks(m_callout ? quote.blocks.mid(1) : quote.blocks, ctx, printMode, 8)
    {
        // A change in a nested block alters the quote as well, so it is passed on as the quote's
        // own.
        m_blocks.setOnChange([this] { changed(); });
        if (m_callout) {
            const DynamicColor accent = AccentStore::shared().color(1);
            m_label = std::make_unique<MDText>(m_callout->label,
                                               MDText::Style{Theme::font(12.5, QFont::DemiBold), accent.color()});
            if (!m_callout->rest.isEmpty())
                m_rest = std::make_unique<MDText>(MDInline::render(m_callout->rest, 12.5),
                                                  MDText::Style{Theme::font(12.5), Theme::text2().color()});
            m_icon = m_callout->label == ArticleComposer::name ? QStringLiteral("wand.and.stars")
                                                               : QStringLiteral("info.circle");
        }
    }

    double layout(double width) override
    {
        m_width = width;
        if (!m_callout) {
            // The text gets what the bar's side and a right margin of 14 leave: 400 - 25 - 14 =
            // 361.
            const double inner = std::max(width - leadingInset() - 14, 1.0);
            return m_height = 10 + m_blocks.layout(inner) + 10;
        }
        const double inner = std::max(width - 28, 1.0);
        const double iconSide = symbolSide(12);
        // The width is practically unlimited so that the label stays on one line and has its
        // natural width for the next steps.
        m_label->layout(1e6);
        double headerHeight = std::max(m_label->height(), iconSide);
        // Measured from the content's left edge: an icon of 14 and a label 30 wide put the rest at
        // 14 + 6 + 30 + 6 = 56.
        m_restLeft = iconSide + 6 + m_label->naturalWidth() + 6;
        if (m_rest) {
            // Keeps at least 40 for the text when a long label or a narrow quote leaves less; it
            // may then reach past the inner width.
            m_rest->layout(std::max(inner - m_restLeft, 40.0));
            headerHeight = std::max(headerHeight, m_rest->height());
        }
        m_headerHeight = headerHeight;
        double y = 10 + headerHeight;
        // A callout with nothing but its header gets no gap below it.
        if (m_blocks.count() > 0)
            y += 8 + m_blocks.layout(inner);
        return m_height = y + 10;
    }

    void paint(QPainter &painter, QPointF origin) const override
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel(origin, QSizeF(m_width, m_height));
        const AccentStore &accent = AccentStore::shared();
        if (!m_callout) {
            painter.fillPath(continuousRoundedRect(panel, 8), accent.color(0.12).color());
            const QRectF bar(origin.x() + 10, origin.y() + 10, 3, m_height - 20);
            painter.fillPath(continuousRoundedRect(bar, 1.5), accent.color(0.55).color());
            painter.restore();
            paintBlocks(painter, origin + QPointF(leadingInset(), 10));
            return;
        }
        // Half a pixel in on each side, so that the 1-wide border lies wholly within the panel.
        const QPainterPath shape = continuousRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 10);
        painter.fillPath(shape, accent.color(0.12).color());
        painter.setPen(QPen(accent.color(0.25).color(), 1));
        painter.drawPath(shape);
        // Header items share the first text baseline.
        const double baseline = origin.y() + 10 + m_label->firstBaseline();
        const double iconSide = symbolSide(12);
        // Puts 85% of the icon above the baseline: an icon of 14 starts 11.9 above it.
        Symbols::paint(painter, QRectF(origin.x() + 14, baseline - iconSide * 0.85, iconSide, iconSide), m_icon,
                       accent.color(1).color());
        painter.restore();
        m_label->paint(painter, QPointF(origin.x() + 14 + iconSide + 6, baseline - m_label->firstBaseline()));
        // Shifted by the difference between the two first baselines, since label and rest may
        // differ in font.
        if (m_rest)
            m_rest->paint(painter, QPointF(origin.x() + 14 + m_restLeft, baseline - m_rest->firstBaseline()));
        if (m_blocks.count() > 0)
            paintBlocks(painter, origin + QPointF(14, 10 + m_headerHeight + 8));
    }

    MDHit hit(QPointF point) override
    {
        // Where the nested blocks start. The offsets have to match paint() and scrollSideways(),
        // or clicks would land on other text than the one shown.
        const QPointF inner = m_callout ? QPointF(14, 10 + m_headerHeight + 8) : QPointF(leadingInset(), 10);
        // Everything above the blocks counts as the header text, the icon and label included.
        // Without such text the point goes to the stack, which finds no block above its first.
        if (m_callout && m_rest && point.y() < inner.y()) {
            MDHit hit;
            hit.text = m_rest.get();
            hit.textOrigin = QPointF(14 + m_restLeft, 10 + m_label->firstBaseline() - m_rest->firstBaseline());
            const auto link = m_rest->linkAt(point - hit.textOrigin);
            hit.kind = link ? MDHit::Kind::link : MDHit::Kind::text;
            hit.link = link.value_or(QString());
            return hit;
        }
        MDHit hit = m_blocks.hit(point - inner);
        hit.textOrigin += inner;
        return hit;
    }

    bool scrollSideways(QPointF point, double dx) override
    {
        const QPointF inner = m_callout ? QPointF(14, 10 + m_headerHeight + 8) : QPointF(leadingInset(), 10);
        return m_blocks.scrollSideways(point - inner, dx);
    }

private:
    // The margin before the bar, the bar's width and the gap after it: 25.
    static double leadingInset() { return 10 + 3 + 12; }

    // The blocks that reach into the clip: a quote taller than a page is
    // printed one slice per page.
    void paintBlocks(QPainter &painter, QPointF origin) const
    {
        // Without a clip, clipBoundingRect() is empty and would give no usable band. With one, it
        // is in the painter's logical coordinates, like origin, so the two can be compared.
        if (!painter.hasClipping())
            return m_blocks.paint(painter, origin);
        const QRectF clip = painter.clipBoundingRect();
        m_blocks.paint(painter, origin, clip.top(), clip.bottom());
    }

    // Must be declared before m_blocks: members are initialised in this order, and m_blocks reads
    // it to decide whether to skip the first block.
    std::optional<Callout> m_callout;
    MDBlockStack m_blocks;
    std::unique_ptr<MDText> m_label;
    std::unique_ptr<MDText> m_rest;
    QString m_icon;
    double m_width = 0;
    double m_headerHeight = 0;
    double m_restLeft = 0;
};

} // namespace

// Works in two passes over the same variant: the first builds the view, the second stores what
// estimate() needs, taken from the source alone so that no text has to be laid out.
std::unique_ptr<MDBlockView> MDBlockView::make(const MDBlock &block, const MDContext &ctx, bool printMode)
{
    std::unique_ptr<MDBlockView> view = std::visit(
        [&](const auto &value) -> std::unique_ptr<MDBlockView> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, MDBlock::Heading>) {
                // Space above the heading: 2 for level 1, 10 for level 2 and 4 for the deeper
                // ones.
                const double top = value.level == 1 ? 2 : value.level == 2 ? 10 : 4;
                return std::make_unique<TextBlockView>(value.text, headingSize(value.level),
                                                       value.level <= 2 ? QFont::Bold : QFont::DemiBold, 0, top,
                                                       ctx, printMode);
            } else if constexpr (std::is_same_v<T, MDBlock::Paragraph>) {
                return std::make_unique<TextBlockView>(value.text, paragraphSize, QFont::Normal,
                                                       paragraphLineSpacing, 0, ctx, printMode);
            } else if constexpr (std::is_same_v<T, MDBlock::List>) {
                return std::make_unique<MDListView>(value.items, ctx, std::nullopt, printMode);
            } else if constexpr (std::is_same_v<T, MDBlock::Quote>) {
                return std::make_unique<QuoteView>(value, ctx, printMode);
            } else if constexpr (std::is_same_v<T, MDBlock::Code>) {
                return std::make_unique<CodeView>(value, ctx, printMode);
            } else if constexpr (std::is_same_v<T, MDBlock::Table>) {
                return std::make_unique<MDTableView>(value.header, value.align, value.rows, ctx, printMode);
            } else if constexpr (std::is_same_v<T, MDBlock::Image>) {
                return std::make_unique<MDImageView>(value.alt, value.src, ctx, printMode);
            } else {
                // Whatever no branch above names ends up as a rule, so a new kind of block needs
                // its own branch before this.
                return std::make_unique<RuleView>(ctx, printMode);
            }
        },
        block.value);
    std::visit(
        [&](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, MDBlock::Heading> || std::is_same_v<T, MDBlock::Paragraph>) {
                view->m_estimateChars = double(value.text.size());
                // Line breaks in the source set a minimum number of rows; estimate() takes the
                // larger of this and the wrapped count.
                view->m_estimateRows = double(value.text.count(u'\n') + 1);
            } else if constexpr (std::is_same_v<T, MDBlock::List>) {
                for (const MDListItem &item : value.items)
                    view->m_estimateChars += double(item.text.size()) + 4;
                view->m_estimateRows = double(value.items.size());
            } else if constexpr (std::is_same_v<T, MDBlock::Code>) {
                // One row per line of code, plus one for the language label if there is one.
                view->m_estimateRows = double(value.text.count(u'\n') + 1 + (value.lang.isEmpty() ? 0 : 1));
                // The panel's padding, 14 above and 14 below.
                view->m_estimateExtra = 28;
            } else if constexpr (std::is_same_v<T, MDBlock::Table>) {
                // The header counts as a row: 3 rows of data make 4 * 1.5 = 6 text rows, or 132
                // high.
                view->m_estimateRows = double(value.rows.size() + 1) * 1.5;
            } else if constexpr (std::is_same_v<T, MDBlock::Quote>) {
                // Nested blocks count alike, whatever their length: two make 3 rows, or 66, plus
                // 20 for the padding above and below.
                view->m_estimateRows = double(value.blocks.size()) * 1.5;
                view->m_estimateExtra = 20;
            } else if constexpr (std::is_same_v<T, MDBlock::Image>) {
                // A flat guess, since the picture's size is not looked up here.
                view->m_estimateExtra = 200;
            }
        },
        block.value);
    return view;
}

double MDBlockView::estimate(double width) const
{
    constexpr double lineHeight = 22;
    constexpr double charWidth = 13; // a CJK character at body size; Latin text is narrower
    // 100 characters at a width of 600 need 1300 / 600, rounded up to 3 rows, or 66 high. The
    // lower bound of 100 avoids a division by zero and huge guesses for tiny widths.
    const double wrapped = std::ceil(m_estimateChars * charWidth / std::max(width, 100.0));
    return std::max(m_estimateRows, wrapped) * lineHeight + m_estimateExtra;
}

// Splits "[!Note]  see below" into the label "Note" and the rest "see below". No value means a
// plain quote: the first block is no paragraph, the bracket is never closed, or the label is empty
// or too long.
std::optional<MDBlockView::Callout> MDBlockView::callout(const QList<MDBlock> &blocks)
{
    if (blocks.isEmpty())
        return std::nullopt;
    const auto *paragraph = std::get_if<MDBlock::Paragraph>(&blocks.first().value);
    if (!paragraph || !paragraph->text.startsWith(u"[!"))
        return std::nullopt;
    const qsizetype close = paragraph->text.indexOf(u']', 2);
    if (close < 0)
        return std::nullopt;
    const QString label = paragraph->text.mid(2, close - 2);
    // "[!]" closes at index 2 and gives an empty label, which is refused here.
    if (label.isEmpty() || Text::graphemeCount(label) > calloutLabelLimit)
        return std::nullopt;
    QString rest = paragraph->text.mid(close + 1);
    qsizetype from = 0, to = rest.size();
    // Trims spaces and tabs but not line breaks, so a break right after the bracket stays in the
    // rest.
    while (from < to && (rest[from] == u' ' || rest[from] == u'\t'))
        ++from;
    while (to > from && (rest[to - 1] == u' ' || rest[to - 1] == u'\t'))
        --to;
    return Callout{label, rest.mid(from, to - from)};
}

double MDBlockView::headingSize(int level)
{
    static constexpr double sizes[] = {24, 19, 16, 14.5, 14, 13};
    // Levels outside 1 to 6 take the nearest size: 0 gives 24 and 9 gives 13.
    return sizes[std::clamp(level, 1, 6) - 1];
}

MDBlockStack::MDBlockStack(const QList<MDBlock> &blocks, const MDContext &ctx, bool printMode, double spacing)
    : m_spacing(spacing)
{
    m_views.reserve(size_t(blocks.size()));
    // One view per block, in order; the tops and heights use the same indices.
    for (const MDBlock &block : blocks)
        m_views.push_back(MDBlockView::make(block, ctx, printMode));
}

double MDBlockStack::layout(double width)
{
    m_width = -1; // everything afresh
    // With no lower limit each block is really laid out, so the height returned holds no
    // estimates.
    return layoutUntil(width, std::numeric_limits<double>::infinity());
}

// Lays out blocks whose top is at or above until and returns the total height, estimates included.
// Say three blocks are estimated at 100, the spacing is 8 and until is 150. The first turns out
// 120 high, the second starts at 128 and turns out 90, and the third starts at 226 and keeps its
// estimate: 326 in all. A later call with the same width and a larger until goes on from the
// third.
double MDBlockStack::layoutUntil(double width, double until)
{
    if (width != m_width) {
        // Heights found for another width no longer hold, so all of them fall back to estimates.
        m_width = width;
        m_exact = 0;
        m_heights.assign(m_views.size(), 0);
        for (size_t i = 0; i < m_views.size(); ++i)
            m_heights[i] = m_views[i]->estimate(width);
    }
    // Rebuilt on each call, because a real height replacing an estimate shifts everything below
    // it.
    m_tops.assign(m_views.size(), 0);
    double y = 0;
    for (size_t i = 0; i < m_views.size(); ++i) {
        if (i > 0)
            y += m_spacing;
        m_tops[i] = y;
        if (i >= m_exact && y <= until) {
            m_heights[i] = m_views[i]->layout(width);
            // Blocks before m_exact have real layouts. Tops grow downwards, so once one lies past
            // until the later ones do too, and the laid-out blocks stay an unbroken run from the
            // start.
            m_exact = i + 1;
        }
        y += m_heights[i];
    }
    return y;
}

void MDBlockStack::paint(QPainter &painter, QPointF origin, double clipTop, double clipBottom) const
{
    // Only the blocks that reach into the painted band: a long note paints
    // a screenful, not the whole text.
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end(), clipTop - origin.y());
    // first is the first block starting below the band's upper edge; the one before it may still
    // reach in. With tops 0, 128 and 226 and an edge at 150, painting starts at the second.
    size_t i = first == m_tops.begin() ? 0 : size_t(first - m_tops.begin()) - 1;
    // Stops at m_exact, since a block known only by its estimate has no layout to paint.
    for (; i < m_views.size() && i < m_exact; ++i) {
        if (origin.y() + m_tops[i] > clipBottom)
            break;
        m_views[i]->paint(painter, origin + QPointF(0, m_tops[i]));
    }
}

// The index of the laid-out block at y, or -1 in a gap, above the first, below the last or over a
// block still estimated. With a first block 120 high and the second at 128, y = 125 gives -1 and y
// = 130 gives 1.
int MDBlockStack::indexAt(double y) const
{
    if (m_tops.empty())
        return -1;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    if (after == m_tops.begin())
        return -1;
    const size_t i = size_t(after - m_tops.begin()) - 1;
    return i < m_exact && y <= m_tops[i] + m_views[i]->height() ? int(i) : -1;
}

MDHit MDBlockStack::hit(QPointF point)
{
    const int i = indexAt(point.y());
    if (i < 0)
        return {};
    const QPointF top(0, m_tops[size_t(i)]);
    MDHit hit = m_views[size_t(i)]->hit(point - top);
    // The block answered in its own coordinates: a text 10 down in a block at 128 is at 138 in the
    // stack.
    hit.textOrigin += top;
    return hit;
}

bool MDBlockStack::scrollSideways(QPointF point, double dx)
{
    const int i = indexAt(point.y());
    // The vertical position alone picks the block; the result is false when there is none or it
    // did not scroll.
    return i >= 0 && m_views[size_t(i)]->scrollSideways(point - QPointF(0, m_tops[size_t(i)]), dx);
}

void MDBlockStack::setOnChange(const std::function<void()> &onChange)
{
    // Replaces the callback of this stack's own views only. Blocks inside a quote keep the one
    // QuoteView gave them, which reports through the quote.
    for (auto &view : m_views)
        view->onChange = onChange;
}

} // namespace vellora
