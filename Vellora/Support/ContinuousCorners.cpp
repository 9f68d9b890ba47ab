/*
 * Builds a closed outline from four straight edges and, at each corner, three cubic curves joined
 * by two short lines. The offsets are fixed multiples of the radius, measured from the rectangle's
 * corners. Rectangles too small for these long corners, and radii of zero or less, use Qt's own
 * rounded rectangle instead.
 */
#include "Support/ContinuousCorners.h"

#include <algorithm>

namespace vellora {

QPainterPath continuousRoundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = std::max(0.0, radius);
    const double extent = 1.52866483 * r;
    // Two corners share each edge, so each may take at most half the shorter side. A radius of 12
    // reaches 18.34, which fits a side of 37 but not one of 30.
    if (r <= 0 || extent > std::min(rect.width(), rect.height()) / 2) {
        path.addRoundedRect(rect, std::min(r, rect.width() / 2), std::min(r, rect.height() / 2));
        return path;
    }
    const double l = rect.left(), t = rect.top(), ri = rect.right(), b = rect.bottom();
    // Written out corner by corner, clockwise from the top edge.
    auto p = [](double x, double y) { return QPointF(x, y); };
    path.moveTo(p(l + extent, t));
    path.lineTo(p(ri - extent, t));
    // Both control points lie on the top edge's line, so the curve leaves the edge without a kink;
    // the corner's last curve joins the right edge the same way.
    path.cubicTo(p(ri - 1.08849323 * r, t), p(ri - 0.86840689 * r, t), p(ri - 0.66993427 * r, t + 0.06549600 * r));
    path.lineTo(p(ri - 0.63149399 * r, t + 0.07491100 * r));
    path.cubicTo(p(ri - 0.37282392 * r, t + 0.16905899 * r), p(ri - 0.16906013 * r, t + 0.37282401 * r),
                 p(ri - 0.07491176 * r, t + 0.63149399 * r));
    path.lineTo(p(ri - 0.06549569 * r, t + 0.66993427 * r));
    path.cubicTo(p(ri, t + 0.86840701 * r), p(ri, t + 1.08849299 * r), p(ri, t + extent));

    path.lineTo(p(ri, b - extent));
    // The same factors turned by a quarter: what ran along x now runs along y. A number changed in
    // one corner must change in all four.
    path.cubicTo(p(ri, b - 1.08849323 * r), p(ri, b - 0.86840689 * r), p(ri - 0.06549600 * r, b - 0.66993427 * r));
    path.lineTo(p(ri - 0.07491100 * r, b - 0.63149399 * r));
    path.cubicTo(p(ri - 0.16905899 * r, b - 0.37282392 * r), p(ri - 0.37282401 * r, b - 0.16906013 * r),
                 p(ri - 0.63149399 * r, b - 0.07491176 * r));
    path.lineTo(p(ri - 0.66993427 * r, b - 0.06549569 * r));
    path.cubicTo(p(ri - 0.86840701 * r, b), p(ri - 1.08849299 * r, b), p(ri - extent, b));

    path.lineTo(p(l + extent, b));
    path.cubicTo(p(l + 1.08849323 * r, b), p(l + 0.86840689 * r, b), p(l + 0.66993427 * r, b - 0.06549600 * r));
    path.lineTo(p(l + 0.63149399 * r, b - 0.07491100 * r));
    path.cubicTo(p(l + 0.37282392 * r, b - 0.16905899 * r), p(l + 0.16906013 * r, b - 0.37282401 * r),
                 p(l + 0.07491176 * r, b - 0.63149399 * r));
    path.lineTo(p(l + 0.06549569 * r, b - 0.66993427 * r));
    path.cubicTo(p(l, b - 0.86840701 * r), p(l, b - 1.08849299 * r), p(l, b - extent));

    path.lineTo(p(l, t + extent));
    path.cubicTo(p(l, t + 1.08849323 * r), p(l, t + 0.86840689 * r), p(l + 0.06549600 * r, t + 0.66993427 * r));
    path.lineTo(p(l + 0.07491100 * r, t + 0.63149399 * r));
    path.cubicTo(p(l + 0.16905899 * r, t + 0.37282392 * r), p(l + 0.37282401 * r, t + 0.16906013 * r),
                 p(l + 0.63149399 * r, t + 0.07491176 * r));
    path.lineTo(p(l + 0.66993427 * r, t + 0.06549569 * r));
    path.cubicTo(p(l + 0.86840701 * r, t), p(l + 1.08849299 * r, t), p(l + extent, t));
    path.closeSubpath();
    return path;
}

} // namespace vellora
