#pragma once

#include "records/Inspirations.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointF>

namespace vellora {

// A small jar on the shelf: one month, up to nine dots of its ideas'
// colours; a click shows that month.
class MiniJar : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double drawingWidth = 26;
    static constexpr double drawingHeight = 34;
    static constexpr int maxDots = 9;

    MiniJar(halvero::InspirationMonth month, int count, QList<QColor> colors, bool selected,
            QWidget *parent = nullptr);

    const halvero::InspirationMonth &month() const { return m_month; }
    int count() const { return m_count; }
    bool selected() const { return m_selected; }
    // Where the dots go in the 26 × 34 drawing.
    QList<QPointF> dotCenters() const;
    QString caption() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    halvero::InspirationMonth m_month;
    int m_count;
    QList<QColor> m_colors;
    bool m_selected;
};

} // namespace vellora
