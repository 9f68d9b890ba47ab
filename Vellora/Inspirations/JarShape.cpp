#include "Inspirations/JarShape.h"

namespace vellora {

QPainterPath JarShape::path(const QRectF &rect)
{
    const double w = rect.width();
    const double h = rect.height();
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    const double midX = rect.center().x();
    const double n = 0.21 * w; // half the neck
    const double r = 0.18 * w; // bottom corners
    const double shoulder = minY + 0.27 * h + 0.3 * r;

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
