#include "Bubble/BubbleShape.h"

#include "Support/ContinuousCorners.h"

namespace vellora {

QPainterPath BubbleShape::path(const QRectF &rect) const
{
    const QRectF body(tailOnLeft ? rect.x() + tailLength : rect.x(), rect.y(), rect.width() - tailLength,
                      rect.height());
    QPainterPath path = continuousRoundedRect(body, radius);

    // The tail is its own closed piece; filled together with the body the
    // two merge into one outline.
    const double c = rect.y() + tailY;
    const double edge = tailOnLeft ? body.left() : body.right();
    const double tip = tailOnLeft ? rect.left() : rect.right();
    const double control = tailOnLeft ? edge - 2 : edge + 2;
    QPainterPath tail;
    tail.moveTo(edge, c - tailHalfWidth);
    tail.quadTo(control, c - 2, tip, c);
    tail.quadTo(control, c + 2, edge, c + tailHalfWidth);
    tail.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path.united(tail);
}

} // namespace vellora
