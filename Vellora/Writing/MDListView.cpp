/*
 * Turns list items into rows of a marker and a text, stacked from top to bottom. The constructor
 * numbers the items and builds the rows, layout gives each row its top and its text's height, and
 * paint and hit read those positions, so layout has to come first. Marker and text share the first
 * line's baseline, whatever their fonts.
 */
#include "Writing/MDListView.h"

#include "Support/AccentStore.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QPainter>

using namespace halvero;

namespace vellora {

namespace {
constexpr double textSize = 14;
constexpr double lineSpacing = 4;
const QString bullets[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪")};
} // namespace

// Keeps one counter per nesting level. The first ordered item of a run shows its own number and
// the following ones count on from it, whatever they say: items written 3, 3 give 3, 4. An
// unordered item sets its level back to 0, so the next ordered one starts from its own number
// again.
QList<int> MDListView::runningNumbers(const QList<MDListItem> &items)
{
    QList<int> numbers;
    numbers.reserve(items.size());
    std::vector<int> counters;
    for (const MDListItem &item : items) {
        const size_t level = size_t(std::max(item.level, 0));
        // Returning to a shallower level drops the deeper counters, so a later nested list starts
        // afresh while the outer one goes on.
        if (counters.size() > level + 1)
            counters.resize(level + 1);
        // An item may skip levels; those between get a counter of 0.
        while (counters.size() < level + 1)
            counters.push_back(0);
        const int number = item.ordered ? (counters[level] != 0 ? counters[level] + 1 : item.number) : 0;
        counters[level] = number;
        numbers.append(number);
    }
    return numbers;
}

// A task shows its box even in an ordered list, though it still uses up a number. Bullets repeat
// every three levels, so level 3 looks like level 0, and a negative level counts as 0.
MDListView::Marker MDListView::marker(const MDListItem &item, int number)
{
    if (item.task)
        return {Marker::Kind::task, *item.task ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square")};
    if (item.ordered)
        return {Marker::Kind::number, QString::number(number) + u'.'};
    return {Marker::Kind::bullet, bullets[std::max(item.level, 0) % 3]};
}

// The range is half open and clamped to the list. Numbers are worked out over all items first, so
// a slice goes on counting: the range 3 to 5 of a plain list numbered from 1 shows 4 and 5.
MDListView::MDListView(const QList<MDListItem> &items, const MDContext &ctx, std::optional<Range> range,
                       bool printMode)
    : MDBlockView(ctx, printMode), m_items(items), m_numbers(runningNumbers(items))
{
    const int from = range ? range->first : 0;
    const int to = range ? range->second : int(items.size());
    for (int i = std::max(from, 0); i < std::min(to, int(items.size())); ++i) {
        const MDListItem &item = items[i];
        Row row;
        // The index into the whole list, not into the slice; hit uses it to find the item's line.
        row.index = i;
        row.marker = marker(item, m_numbers[i]);
        const bool done = item.task.value_or(false);
        const QColor color = done ? Theme::text3().color() : Theme::text().color();
        row.text = std::make_unique<MDText>(MDInline::render(item.text, textSize),
                                            MDText::Style{Theme::font(textSize), color, lineSpacing,
                                                          Qt::AlignLeft, true, done});
        if (row.marker.kind == Marker::Kind::number) {
            row.markerText = std::make_unique<MDText>(
                row.marker.text, MDText::Style{Theme::monospacedDigits(13), Theme::text3().color(), 0,
                                               Qt::AlignLeft, false});
            // Laid out now because the next line needs its natural width. A number wider than
            // markerWidth widens the column of its own row only.
            row.markerText->layout(0);
            row.markerW = std::max(markerWidth, row.markerText->naturalWidth());
        } else if (row.marker.kind == Marker::Kind::bullet) {
            row.markerText = std::make_unique<MDText>(
                row.marker.text,
                MDText::Style{Theme::font(textSize, QFont::Bold), Theme::text3().color(), 0, Qt::AlignLeft, false});
        }
        row.left = std::max(item.level, 0) * indent;
        m_rows.push_back(std::move(row));
    }
}

double MDListView::layout(double width)
{
    double y = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (i > 0)
            y += rowSpacing;
        row.top = y;
        if (row.markerText)
            row.markerText->layout(0);
        // A deep indent in a narrow block could leave nothing or less; the text then still gets a
        // width of 1.
        const double textWidth = std::max(width - row.left - row.markerW - markerGap, 1.0);
        // An item takes at least one line's height, which leaves room for its marker. hit works
        // out a row's bottom by the same rule.
        y += std::max(row.text->layout(textWidth), row.text->firstLineHeight());
    }
    return m_height = y;
}

// Covers the first line only, so the space under a box beside wrapped text does not tick the task.
QRectF MDListView::markerRect(int r) const
{
    const Row &row = m_rows[size_t(r)];
    return QRectF(row.left, row.top, row.markerW, row.text->firstLineHeight());
}

void MDListView::paint(QPainter &painter, QPointF origin) const
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        const QPointF rowOrigin = origin + QPointF(row.left, row.top);
        const double baseline = row.text->firstBaseline();
        if (row.marker.kind == Marker::Kind::task) {
            // The symbol's name is the only record of the tick in a row, so this string must match
            // the one marker returns.
            const bool done = row.marker.text == u"checkmark.square.fill";
            const QColor tint = done ? AccentStore::shared().color(1).color() : Theme::text3().color();
            const double side = symbolSide(textSize);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            // The box stands on the text's baseline with 85% of its side above it: a side of 20
            // puts 17 above and 3 below.
            Symbols::paint(painter, QRectF(rowOrigin.x(), rowOrigin.y() + baseline - side * 0.85, side, side),
                           row.marker.text, tint);
            painter.restore();
        } else if (row.markerText) {
            const double w = row.markerText->naturalWidth();
            // Numbers are set against the right edge so that their dots line up, and bullets are
            // centred. In a column of 20, a marker 14 wide starts at 6 as a number and at 3 as a
            // bullet.
            const double x = row.marker.kind == Marker::Kind::number ? row.markerW - w : (row.markerW - w) / 2;
            row.markerText->paint(painter, rowOrigin + QPointF(x, baseline - row.markerText->firstBaseline()));
        }
        row.text->paint(painter, rowOrigin + QPointF(row.markerW + markerGap, 0));
    }
}

MDHit MDListView::hit(QPointF point)
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        Row &row = m_rows[r];
        const double bottom = row.top + std::max(row.text->height(), row.text->firstLineHeight());
        // Each row also takes half the spacing above and below it, so no gap between rows is dead.
        // On the exact middle the upper row wins, being tested first.
        if (point.y() < row.top - rowSpacing / 2 || point.y() > bottom + rowSpacing / 2)
            continue;
        MDHit hit;
        if (row.marker.kind == Marker::Kind::task && markerRect(int(r)).contains(point)) {
            // A box without a toggle is shown but does not react.
            if (m_printMode || !m_ctx.toggleTask)
                return hit;
            hit.kind = MDHit::Kind::task;
            hit.line = m_items[row.index].line;
            return hit;
        }
        // The row keeps ownership; the pointer is good only as long as this view. A point beside
        // the text, on a bullet or number too, also reports the row's text.
        hit.text = row.text.get();
        hit.textOrigin = QPointF(row.left + row.markerW + markerGap, row.top);
        // linkAt is asked in the text's own coordinates, hence the origin is taken off; paint
        // draws the text at the same offset.
        const auto link = row.text->linkAt(point - hit.textOrigin);
        hit.kind = link ? MDHit::Kind::link : MDHit::Kind::text;
        hit.link = link.value_or(QString());
        return hit;
    }
    return {};
}

} // namespace vellora
