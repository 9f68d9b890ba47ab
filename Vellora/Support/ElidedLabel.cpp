/*
 * Draws the label's text itself, shortened to the width of its contents, and offers the whole text
 * as a tooltip while it is cut.
 */
#include "Support/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vellora {

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its text's width, where the ellipsis takes
    // over.
    return QSize(0, ThemedLabel::minimumSizeHint().height());
}

bool ElidedLabel::event(QEvent *event)
{
    // A tooltip set on the label takes precedence and goes to the base class.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return ThemedLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(box, int(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

} // namespace vellora
