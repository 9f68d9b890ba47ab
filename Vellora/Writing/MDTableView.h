/*
 * Declares a table block that owns its cells' texts and keeps the grid measured by the last
 * layout() for painting, hit-testing and sideways scrolling. Column widths and row positions are
 * empty or zero until then.
 */
#pragma once

#include "Writing/MDBlockView.h"
#include "Writing/MDText.h"

#include <QStringList>

namespace vellora {

// A table as a bordered grid; on screen a wide one scrolls sideways.
class MDTableView : public MDBlockView {
public:
    static constexpr double minCellWidth = 72;
    static constexpr double maxCellWidth = 320;
    static constexpr double paddingX = 12;
    static constexpr double paddingY = 8;

    MDTableView(const QStringList &header, const QList<halvero::MDAlign> &align, const QList<QStringList> &rows,
                const MDContext &ctx, bool printMode = false);

    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;
    MDHit hit(QPointF point) override;
    // Returns true if the offset changed; false at either end, when the grid fits, or in print
    // mode.
    bool scrollSideways(QPointF point, double dx) override;

    // Column widths with padding, after layout.
    const std::vector<double> &columnWidths() const { return m_columns; }
    double gridWidth() const;
    double scroll() const { return m_scroll; }
    // Left for a column without an alignment of its own.
    Qt::Alignment cellAlignment(int column) const;

private:
    struct Cell {
        std::unique_ptr<MDText> text;
        int column = 0;
    };
    struct Row {
        std::vector<Cell> cells;
        // Measured from the top of the table, below the separator line.
        double top = 0;
        double height = 0;
    };

    Row makeRow(const QStringList &cells, bool bold) const;

    QList<halvero::MDAlign> m_align;
    std::vector<Row> m_rows; // header first
    std::vector<double> m_columns;
    double m_width = 0;
    // Kept between 0 and the part of the grid that doesn't fit the width.
    double m_scroll = 0;
};

} // namespace vellora
