#include "Inspirations/JarShape.h"

namespace vellora {

namespace {

double cornerRadius(const QRectF &rect) { return 0.18 * rect.width(); }

// Where the shoulders end and the walls run straight down.
double shoulderY(const QRectF &rect) { return rect.top() + 0.27 * rect.height() + 0.3 * cornerRadius(rect); }

} // namespace

bool JarShape::encloses(const QRectF &rect, const QRectF &inner)
{
    const double r = cornerRadius(rect);
    const double top = shoulderY(rect);
    // The straight walls above the bottom corners, and the middle of the
    // body down to the floor between them.
    const QRectF walls(rect.left(), top, rect.width(), rect.bottom() - r - top);
    const QRectF middle(rect.left() + r, top, rect.width() - 2 * r, rect.bottom() - top);
    return walls.contains(inner) || middle.contains(inner);
}

QPainterPath JarShape::path(const QRectF &rect)
{
    const double w = rect.width();
    const double h = rect.height();
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    const double midX = rect.center().x();
    const double n = 0.21 * w; // half the neck
    const double r = cornerRadius(rect); // bottom corners
    const double shoulder = shoulderY(rect);

    QPainterPath path;
    path.moveTo(midX - n, minY + 0.075 * h);
    path.lineTo(midX - n, minY + 0.16 * h);
    path.cubicTo(midX - n, minY + 0.24 * h, minX, minY + 0.20 * h, minX, shoulder);
    path.lineTo(minX, maxY - r);
    path.quadTo(minX, maxY, minX + r, maxY);
    path.lineTo(maxX - r, maxY);
    path.quadTo(maxX, maxY, maxX, maxY - r);
    path.lineTo(maxX, shoulder);
    path.cubicTo(maxX, minY + 0.20 * h, midX + n, minY + 0.24 * h, midX + n, minY + 0.16 * h);
    path.lineTo(midX + n, minY + 0.075 * h);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace vellora
