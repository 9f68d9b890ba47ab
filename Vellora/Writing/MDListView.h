#pragma once

#include "Writing/MDBlockView.h"
#include "Writing/MDText.h"

#include <QList>

#include <optional>
#include <utility>

namespace vellora {

// A list with bullets, running numbers and task boxes. The print export
// draws one item at a time through `range`; numbers always count the whole
// list.
class MDListView : public MDBlockView {
public:
    static constexpr double rowSpacing = 6;
    static constexpr double markerGap = 8;
    static constexpr double markerWidth = 18;
    static constexpr double indent = 22;

    using Range = std::pair<int, int>; // [first, last)

    MDListView(const QList<halvero::MDListItem> &items, const MDContext &ctx, std::optional<Range> range = {},
               bool printMode = false);

    // The shown number of every item (0 for an unordered one).
    static QList<int> runningNumbers(const QList<halvero::MDListItem> &items);
    const QList<int> &numbers() const { return m_numbers; }

    // The marker of an item: a symbol name for task boxes, else its text.
    struct Marker {
        enum class Kind { task, number, bullet };
        Kind kind;
        QString text; // symbol name for a task
    };
    static Marker marker(const halvero::MDListItem &item, int number);

    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;
    MDHit hit(QPointF point) override;

    // Where an item's row starts (for tests and the print export).
    double rowTop(int row) const { return m_rows[size_t(row)].top; }
    QRectF markerRect(int row) const;

private:
    struct Row {
        int index = 0;
        Marker marker;
        std::unique_ptr<MDText> text;
        std::unique_ptr<MDText> markerText; // numbers and bullets
        double top = 0;
        double left = 0;     // indentation
        double markerW = markerWidth;
    };

    QList<halvero::MDListItem> m_items;
    QList<int> m_numbers;
    std::vector<Row> m_rows;
};

} // namespace vellora
