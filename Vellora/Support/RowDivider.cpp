/*
 * Paints a line of fixed one-pixel thickness whose length is left to the layout.
 */
#include "Support/RowDivider.h"

#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QPainter>

namespace vellora {

RowDivider::RowDivider(QWidget *parent) : RowDivider(Qt::Horizontal, parent) {}

RowDivider::RowDivider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // Upright, it takes the row's height without asking the row for more.
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The colour is looked up at every paint, so a repaint is all an appearance change needs.
    // qOverload picks the update() without arguments.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void RowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::hairline().color());
}

} // namespace vellora
