/*
 * Reduces a picture to the convex outline of its visible pixels and cuts that outline, once
 * transformed, into bands of device pixels. The constructor scans every pixel once; bounds() and
 * strips() afterwards map just the few stored corners, so asking again for another transform is
 * cheap. A wholly clear picture leaves no outline, and strips() then answers an empty list.
 */
#include "Universe/DiskFootprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellora {

namespace {

// Positive when o, a, b turn from the x axis toward the y axis, zero when they lie in line: (0,0),
// (1,0), (0,1) gives 1.
double cross(QPointF o, QPointF a, QPointF b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// The smallest convex polygon around the points (Andrew's monotone chain).
QPolygonF hull(QList<QPointF> points)
{
    std::sort(points.begin(), points.end(),
              [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return QPolygonF(points);
    // The lower chain holds at most every point and the upper adds at most all but one, so writes
    // by index stay inside.
    QList<QPointF> chain(2 * points.size());
    qsizetype k = 0;
    for (const QPointF &p : points) {
        while (k >= 2 && cross(chain[k - 2], chain[k - 1], p) <= 0)
            --k;
        chain[k++] = p;
    }
    // The way back along the other side; lower keeps the finished first chain from being popped.
    for (qsizetype i = points.size() - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(chain[k - 2], chain[k - 1], points[i]) <= 0)
            --k;
        chain[k++] = points[i];
    }
    // The walk back ends on the starting point, which is already first in the chain.
    chain.resize(k - 1);
    return QPolygonF(chain);
}

} // namespace

DiskFootprint::DiskFootprint(const QImage &picture)
{
    const QImage image = picture.format() == QImage::Format_ARGB32_Premultiplied
        ? picture
        : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A smooth sample mixes the pixels within one pixel of its place: each
    // visible pixel's square widened by a pixel on every side, with room to
    // spare for the sampler's rounding.
    constexpr double widen = 1.5;
    QList<QPointF> corners;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The pixels between a row's first and last visible ones lie inside the hull anyway, so
        // these two are enough.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        // A lone pixel at x 4, y 10 gives columns 2.5 and 6.5 on the edges 8.5 and 12.5.
        for (double edge : {y - widen, y + 1 + widen}) {
            corners.append(QPointF(first - widen, edge));
            corners.append(QPointF(last + 1 + widen, edge));
        }
    }
    m_outline = hull(corners);
}

QRectF DiskFootprint::bounds(const QTransform &toDevice) const
{
    return toDevice.map(m_outline).boundingRect();
}

QList<QRect> DiskFootprint::strips(const QTransform &toDevice, int rows) const
{
    QList<QRect> strips;
    if (m_outline.size() < 3 || rows <= 0)
        return strips;
    const QPolygonF shape = toDevice.map(m_outline);
    const QRectF whole = shape.boundingRect();
    const int top = int(std::floor(whole.top()));
    const int bottom = int(std::ceil(whole.bottom()));
    for (int y = top; y < bottom; y += rows) {
        // The shape is convex: its columns within the band of rows are
        // reached by its edges cut to that band.
        const double y0 = y;
        const double y1 = y + rows;
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        for (qsizetype i = 0; i < shape.size(); ++i) {
            QPointF a = shape[i];
            QPointF b = shape[(i + 1) % shape.size()];
            if (a.y() > b.y())
                std::swap(a, b);
            if (b.y() < y0 || a.y() > y1)
                continue;
            const auto at = [&](double v) {
                // A level edge has no slope to divide by and gives one end; the edge sharing its
                // other corner gives that one.
                return b.y() == a.y() ? a.x() : a.x() + (b.x() - a.x()) * (v - a.y()) / (b.y() - a.y());
            };
            const double from = at(std::max(a.y(), y0));
            const double to = at(std::min(b.y(), y1));
            left = std::min({left, from, to});
            right = std::max({right, from, to});
        }
        if (left > right)
            continue;
        // Rounded outwards: 2.3 to 7.1 becomes columns 2 to 7, six wide. The last band is cut at
        // bottom.
        const int x0 = int(std::floor(left));
        const int x1 = int(std::ceil(right));
        strips.append(QRect(x0, y, x1 - x0, std::min(rows, bottom - y)));
    }
    return strips;
}

} // namespace vellora
