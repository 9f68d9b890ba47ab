/*
 * Builds the small outlines of the balloon's face as painter paths, with two helpers for opacity
 * and repeatable noise.
 */
#include "BalloonShapes.h"

#include "Ball/FaceView.h"

#include <algorithm>
#include <cmath>

namespace vellora::BalloonShapes {

QPainterPath drop(const QRectF &r)
{
    const double w = r.width();
    QPainterPath path;
    path.moveTo(r.center().x(), r.top());
    // The sides end w / 2 above the bottom, where the round part begins: at 10 wide and 16 tall,
    // at y = 11.
    path.quadTo(QPointF(r.right(), r.center().y()), QPointF(r.right(), r.bottom() - w / 2));
    // Through the bottom from the right-hand side to the left-hand side.
    path.arcTo(QRectF(r.center().x() - w / 2, r.bottom() - w, w, w), 0, -180);
    path.quadTo(QPointF(r.left(), r.center().y()), QPointF(r.center().x(), r.top()));
    return path;
}

QPainterPath vein(const QRectF &r)
{
    // Both strokes share this control point, so they bend the same way, up and right; in a 20 by
    // 20 rectangle at the origin it is (13, 7).
    const QPointF control(r.center().x() + 0.15 * r.width(), r.center().y() - 0.15 * r.height());
    QPainterPath path;
    path.moveTo(r.left(), r.center().y());
    path.quadTo(control, QPointF(r.right(), r.center().y()));
    path.moveTo(r.center().x(), r.top());
    path.quadTo(control, QPointF(r.center().x(), r.bottom()));
    return path;
}

QPainterPath chevron(const QRectF &rect, bool open) { return FaceView::chevronShape(rect, !open); }

QPainterPath capsule(const QRectF &rect)
{
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

double hash(double n)
{
    const double x = std::sin(n * 12.9898) * 43758.5453;
    // Floor, unlike truncation, keeps negative values in range: -2.3 gives 0.7.
    return x - std::floor(x);
}

} // namespace vellora::BalloonShapes
