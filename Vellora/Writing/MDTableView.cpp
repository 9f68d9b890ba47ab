/*
 * Builds a table's text cells once, then sizes, paints and hit-tests them as a grid. The
 * constructor turns the header and the body rows into cells; layout() derives column widths from
 * the cells' unwrapped text and stacks the rows. It fills the widths, tops and heights that
 * paint(), hit() and scrollSideways() read, so it has to run before them. The sideways offset in
 * m_scroll is subtracted when painting and added back when a point is looked up.
 */
#include "Writing/MDTableView.h"

#include "Support/ContinuousCorners.h"
#include "Support/Theme.h"

#include <QPainter>

using namespace halvero;

namespace vellora {

namespace {
constexpr double textSize = 13;
constexpr double radius = 8;
} // namespace

MDTableView::MDTableView(const QStringList &header, const QList<MDAlign> &align, const QList<QStringList> &rows,
                         const MDContext &ctx, bool printMode)
    : MDBlockView(ctx, printMode), m_align(align)
{
    // The header must stay row 0: paint() picks the raised fill by that index and gives later rows
    // a separator line instead. makeRow() reads m_align through cellAlignment(), so the alignments
    // have to be set before a row is built.
    m_rows.push_back(makeRow(header, true));
    for (const QStringList &cells : rows)
        m_rows.push_back(makeRow(cells, false));
}

Qt::Alignment MDTableView::cellAlignment(int column) const
{
    // A row may have more cells than there are alignments; the extra columns fall back to left.
    if (column >= m_align.size())
        return Qt::AlignLeft;
    switch (m_align[column]) {
    case MDAlign::center: return Qt::AlignHCenter;
    case MDAlign::right: return Qt::AlignRight;
    case MDAlign::left: break;
    }
    return Qt::AlignLeft;
}

MDTableView::Row MDTableView::makeRow(const QStringList &cells, bool bold) const
{
    Row row;
    for (int c = 0; c < cells.size(); ++c) {
        Cell cell;
        cell.column = c;
        cell.text = std::make_unique<MDText>(
            MDInline::render(cells[c], textSize),
            MDText::Style{Theme::font(textSize, bold ? QFont::DemiBold : QFont::Normal), Theme::text().color(), 0,
                          cellAlignment(c), true});
        row.cells.push_back(std::move(cell));
    }
    return row;
}

double MDTableView::layout(double width)
{
    m_width = width;
    m_columns.clear();
    for (const Row &row : m_rows)
        for (const Cell &cell : row.cells) {
            // Text 30 wide counts as 72 and asks for a column of 96 with padding. Text 500 wide
            // counts as 320, asks for 344 and wraps in the second pass.
            const double natural = std::clamp(cell.text->unwrappedWidth(), minCellWidth, maxCellWidth);
            // The longest row decides the number of columns, so a body row with more cells than
            // the header adds its own.
            if (size_t(cell.column) >= m_columns.size())
                m_columns.resize(size_t(cell.column) + 1, 0);
            m_columns[size_t(cell.column)] = std::max(m_columns[size_t(cell.column)], natural + paddingX * 2);
        }
    double y = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        Row &row = m_rows[r];
        if (r > 0)
            y += 1; // the line between rows
        row.top = y;
        double tallest = 0;
        // Wrapping depends on the final column width, so heights can't be measured until the loop
        // above has seen every row.
        for (Cell &cell : row.cells)
            tallest = std::max(tallest, cell.text->layout(m_columns[size_t(cell.column)] - paddingX * 2));
        row.height = tallest + paddingY * 2;
        y += row.height;
    }
    // A wider view can leave the old offset past the end, so it is pulled back here. The inner max
    // keeps the upper bound at zero when the grid fits.
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, gridWidth() - width));
    return m_height = y;
}

double MDTableView::gridWidth() const
{
    double sum = 0;
    for (double w : m_columns)
        sum += w;
    return sum;
}

void MDTableView::paint(QPainter &painter, QPointF origin) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_printMode)
        painter.setClipRect(QRectF(origin, QSizeF(m_width, m_height)), Qt::IntersectClip);
    const QPointF gridOrigin = origin - QPointF(m_scroll, 0);
    const QRectF grid(gridOrigin, QSizeF(gridWidth(), m_height));
    const QPainterPath shape = continuousRoundedRect(grid, radius);
    // Rows outside the clip are left out: a table taller than a page is
    // printed one slice per page.
    const QRectF band = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    painter.setClipPath(shape, Qt::IntersectClip);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        // Without a clip on the painter the band is invalid and no row is skipped.
        if (band.isValid()
            && (grid.top() + row.top > band.bottom() || grid.top() + row.top + row.height < band.top() - 1))
            continue;
        if (r == 0)
            painter.fillRect(QRectF(grid.left(), grid.top(), grid.width(), row.height), Theme::raised().color());
        else
            painter.fillRect(QRectF(grid.left(), grid.top() + row.top - 1, grid.width(), 1),
                             Theme::cardBorder().color());
        double x = grid.left();
        for (size_t c = 0; c < m_columns.size(); ++c) {
            // A short row leaves its missing cells blank.
            if (c < row.cells.size())
                row.cells[c].text->paint(painter, QPointF(x + paddingX, grid.top() + row.top + paddingY));
            x += m_columns[c];
        }
    }
    painter.setClipping(false);
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(grid.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    painter.restore();
}

MDHit MDTableView::hit(QPointF point)
{
    const double x = point.x() + m_scroll;
    for (const Row &row : m_rows) {
        if (point.y() < row.top || point.y() > row.top + row.height)
            continue;
        double left = 0;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (x >= left && x < left + m_columns[c] && c < row.cells.size()) {
                MDHit hit;
                hit.text = row.cells[c].text.get();
                // The origin is in the block's coordinates, so the scroll comes off again. With
                // two columns of 96 and a scroll of 100, a point at x 30 is grid x 130, in the
                // second column; its text starts at 96 + 12 - 100 = 8, and linkAt() gets x 22.
                hit.textOrigin = QPointF(left + paddingX - m_scroll, row.top + paddingY);
                const auto link = hit.text->linkAt(point - hit.textOrigin);
                hit.kind = link ? MDHit::Kind::link : MDHit::Kind::text;
                hit.link = link.value_or(QString());
                return hit;
            }
            left += m_columns[c];
        }
    }
    return {};
}

bool MDTableView::scrollSideways(QPointF, double dx)
{
    // This keeps the offset of a printed table at zero.
    if (m_printMode)
        return false;
    const double next = std::clamp(m_scroll + dx, 0.0, std::max(0.0, gridWidth() - m_width));
    if (next == m_scroll)
        return false;
    m_scroll = next;
    return true;
}

} // namespace vellora
