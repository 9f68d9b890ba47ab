#include "Support/Painting/StrokeRaster.h"

#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace vellora {

namespace {

// Without SSE4.1 std::floor and std::ceil are calls; twice per row of every
// segment they showed in profiles. Frame coordinates fit an int.
int floorInt(double v)
{
    const int i = int(v);
    return i > v ? i - 1 : i;
}

int ceilInt(double v)
{
    const int i = int(v);
    return i < v ? i + 1 : i;
}

// A segment as its rows need it: the slant of its line is worked out once,
// not for every row it crosses.
struct Segment {
    QPointF a;
    QPointF b;
    double left = 0;
    double right = 0;
    bool slanted = false;
    double ux = 0;
    double uy = 0;
    double half = 0;

    Segment() = default;
    Segment(QPointF a, QPointF b, double reach)
        : a(a), b(b), left(std::min(a.x(), b.x()) - reach), right(std::max(a.x(), b.x()) + reach)
    {
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        if (length > 1e-9 && std::abs(d.y()) > 1e-6 * length) {
            slanted = true;
            ux = d.x() / length;
            uy = d.y() / length;
            half = reach / std::abs(uy);
        }
    }

    // Pixel columns whose centres lie within reach of the segment on the
    // row whose centre is `yc`; a slightly wide answer only costs a few
    // tests.
    bool rowSpan(double yc, int &from, int &to) const
    {
        double xl = left;
        double xr = right;
        if (slanted) {
            // Within reach of the segment means within reach of its line.
            const double middle = a.x() + (yc - a.y()) * ux / uy;
            xl = std::max(xl, middle - half);
            xr = std::min(xr, middle + half);
        }
        if (xl > xr)
            return false;
        from = ceilInt(xl - 0.5);
        to = floorInt(xr - 0.5);
        return from <= to;
    }
};

double halfWidth(const StrokeRaster::Layer &layer, double scale)
{
    return (layer.width > 0 ? std::max(layer.width * scale, 1.0) : 1.0) / 2;
}

// cell[x] for x in from…to becomes the smaller of itself and the scaled
// distance of the pixel centre (x + ½, py) to the segment from (ax, ay)
// along (vx, vy). Branch-free, so the compiler can work on several pixels
// at once.
void nearer(float *__restrict cell, int from, int to, float py, float ax, float ay, float vx, float vy,
            float inverseLength2, float stretch)
{
    const float wy = py - ay;
    for (int x = from; x <= to; ++x) {
        const float wx = float(x) + 0.5f - ax;
        float t = (wx * vx + wy * vy) * inverseLength2;
        t = t < 0.0f ? 0.0f : t;
        t = t > 1.0f ? 1.0f : t;
        const float ex = wx - t * vx;
        const float ey = wy - t * vy;
        const float d = stretch * std::sqrt(ex * ex + ey * ey);
        cell[x] = d < cell[x] ? d : cell[x];
    }
}

} // namespace

StrokeRaster::StrokeRaster(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return;
    if (painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return;
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22() || toDevice.m11() <= 0)
        return;
    m_image = image;
    m_toDevice = toDevice;
    m_scale = toDevice.m11();
    m_opaque = image->format() == QImage::Format_RGB32;
    const QRegion whole(image->rect());
    m_clip = painter.hasClipping() ? toDevice.map(painter.clipRegion()) & whole : whole;
}

void StrokeRaster::stroke(const QPolygonF &line, std::span<const Layer> layers)
{
    if (!m_image || line.isEmpty() || layers.empty() || m_clip.isEmpty())
        return;
    QPolygonF points = m_toDevice.map(line);
    if (points.size() == 1)
        points.append(points.first());
    // Lines of one device pixel are drawn as the painter draws them, with
    // one pixel's worth of ink per step along the longer axis.
    const auto thin = [this](const Layer &layer) { return layer.width * m_scale <= 1; };
    size_t from = 0;
    while (from < layers.size()) {
        size_t to = from + 1;
        while (to < layers.size() && thin(layers[to]) == thin(layers[from]))
            ++to;
        strokeRun(points, layers.subspan(from, to - from), thin(layers[from]));
        from = to;
    }
}

void StrokeRaster::strokeRun(const QPolygonF &points, std::span<const Layer> layers, bool thin)
{
    // Layers over a pixel add up to `source + keep · pixel`, and both only
    // depend on the pixel's distance to the line: tabulate them per 1/64
    // pixel of distance once per line.
    constexpr double steps = 64;
    double reach = 0;
    for (const Layer &layer : layers)
        if (layer.colour.alpha() > 0)
            reach = std::max(reach, halfWidth(layer, m_scale) + 0.5);
    if (reach == 0)
        return;
    // A line outside the clip (most lines, for one band of a frame) costs
    // nothing more.
    const QRectF bounds = points.boundingRect().adjusted(-reach, -reach, reach, reach);
    const QRect area = bounds.toAlignedRect() & m_clip.boundingRect();
    if (area.isEmpty())
        return;
    struct Ink {
        double half;
        double alpha;
        std::array<double, 4> colour;
    };
    QVarLengthArray<Ink, 4> inks;
    for (const Layer &layer : layers) {
        const QColor &c = layer.colour;
        inks.append({halfWidth(layer, m_scale), c.alphaF(), {c.redF(), c.greenF(), c.blueF(), 1.0}});
    }
    const size_t entries = size_t(std::ceil(reach * steps));
    m_table.resize(entries);
    for (size_t i = 0; i < entries; ++i) {
        const double d = (double(i) + 0.5) / steps;
        std::array<double, 4> source{}; // premultiplied red, green, blue, alpha, 0–255
        double keep = 1;
        for (const Ink &ink : inks) {
            const double coverage = std::clamp(ink.half + 0.5 - d, 0.0, 1.0);
            const double alpha = ink.alpha * coverage;
            if (alpha <= 0)
                continue;
            const std::array<double, 4> &colour = ink.colour;
            for (size_t c = 0; c < 4; ++c)
                source[c] = 255 * colour[c] * alpha + source[c] * (1 - alpha);
            keep *= 1 - alpha;
        }
        // Both are never negative, so adding a half and cutting rounds as
        // lround does, without its cost in a table of hundreds of entries.
        Blend &blend = m_table[i];
        blend.keep = quint32(keep * 65536 + 0.5);
        for (size_t c = 0; c < 4; ++c)
            blend.source[c] = quint32(source[c] * 65536 + 0.5) + 32768; // rounds the sum
    }

    const int top = area.top();
    const int rows = area.height();

    // Each row's span of columns near the line, then the distance of every
    // pixel in it to the nearest segment.
    m_lo.assign(size_t(rows), INT_MAX);
    m_hi.assign(size_t(rows), INT_MIN);
    const auto eachRow = [&](const Segment &segment, const auto &visit) {
        const QPointF a = segment.a;
        const QPointF b = segment.b;
        const int first = std::max(top, int(std::floor(std::min(a.y(), b.y()) - reach)));
        const int last = std::min(area.bottom(), int(std::ceil(std::max(a.y(), b.y()) + reach)));
        for (int y = first; y <= last; ++y) {
            int from = 0;
            int to = 0;
            if (!segment.rowSpan(y + 0.5, from, to))
                continue;
            from = std::max(from, area.left());
            to = std::min(to, area.right());
            if (from <= to)
                visit(y - top, from, to);
        }
    };
    QVarLengthArray<Segment, 32> segments;
    for (qsizetype i = 1; i < points.size(); ++i)
        segments.append(Segment(points[i - 1], points[i], reach));
    for (const Segment &segment : segments)
        eachRow(segment, [this](int row, int from, int to) {
            m_lo[size_t(row)] = std::min(m_lo[size_t(row)], from);
            m_hi[size_t(row)] = std::max(m_hi[size_t(row)], to);
        });
    m_offset.assign(size_t(rows), 0);
    size_t cells = 0;
    for (int row = 0; row < rows; ++row) {
        m_offset[size_t(row)] = int(cells);
        if (m_lo[size_t(row)] <= m_hi[size_t(row)])
            cells += size_t(m_hi[size_t(row)] - m_lo[size_t(row)] + 1);
    }
    if (cells == 0)
        return;
    m_distance.assign(cells, float(reach));
    for (const Segment &segment : segments) {
        const QPointF a = segment.a;
        const QPointF b = segment.b;
        const float ax = float(a.x());
        const float ay = float(a.y());
        const float vx = float(b.x() - a.x());
        const float vy = float(b.y() - a.y());
        const float length2 = vx * vx + vy * vy;
        const float inverseLength2 = length2 > 0 ? 1 / length2 : 0;
        // A thin line's coverage falls off across its shorter axis.
        const float major = std::max(std::abs(vx), std::abs(vy));
        const float stretch = thin && major > 0 ? std::sqrt(length2) / major : 1;
        eachRow(segment, [&](int row, int from, int to) {
            float *cell = m_distance.data() + m_offset[size_t(row)] - m_lo[size_t(row)];
            const float py = float(top + row) + 0.5f;
            nearer(cell, from, to, py, ax, ay, vx, vy, inverseLength2, stretch);
        });
    }

    const float scale = float(steps);
    const size_t last = entries - 1;
    uchar *const bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (const QRect &clip : m_clip) {
        const QRect part = clip & area;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const int row = y - top;
            const int from = std::max(m_lo[size_t(row)], part.left());
            const int to = std::min(m_hi[size_t(row)], part.right());
            if (from > to)
                continue;
            const float *cell = m_distance.data() + m_offset[size_t(row)] - m_lo[size_t(row)];
            auto *pixel = reinterpret_cast<QRgb *>(bits + y * stride);
            for (int x = from; x <= to; ++x) {
                const size_t i = size_t(cell[x] * scale);
                if (i > last)
                    continue;
                const Blend &blend = m_table[i];
                const QRgb was = pixel[x];
                const quint32 red = (blend.source[0] + blend.keep * quint32(qRed(was))) >> 16;
                const quint32 green = (blend.source[1] + blend.keep * quint32(qGreen(was))) >> 16;
                const quint32 blue = (blend.source[2] + blend.keep * quint32(qBlue(was))) >> 16;
                const quint32 alpha = m_opaque ? 255 : (blend.source[3] + blend.keep * quint32(qAlpha(was))) >> 16;
                pixel[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
            }
        }
    }
}

} // namespace vellora
