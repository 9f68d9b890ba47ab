/*
 * Draws antialiased discs, rings and a shaded ball by writing pixels directly into an image, row
 * by row. `of` checks the painter and captures its image, clip and transform; circle and ring then
 * choose between a fill method and the painter. Each fill maps logical coordinates to Oval values
 * in device pixels and splits a row into runs surely covered, written in bulk, and edge pixels,
 * whose coverage comes from the signed distance to the outline passed through areaInside. Colours
 * stay premultiplied throughout. A raster is a snapshot, so it holds only while the painter's
 * state and image stay as `of` found them.
 */
#include "RoundRaster.h"

#include "Support/Painting/PremultipliedPixel.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vellora {

namespace {

// Scales alpha along with the colour channels, as premultiplied pixels need. Coverage must lie in
// 0 to 1: 0.5 becomes the factor 128, while anything above 1 would spill between channels.
inline uint32_t covered(uint32_t color, double coverage) { return byteMul(color, uint32_t(coverage * 255 + 0.5)); }

uint32_t premultiplied(const QColor &color) { return qPremultiply(color.rgba()); }

// The share of a pixel on the inner side of a straight edge that passes
// `inside` pixels from the pixel's centre (negative: the centre is outside),
// with the edge's unit normal (nx, ny): the exact area of the unit square cut
// by that line, as an area-sampling rasterizer gives it.
double areaInside(double inside, double nx, double ny)
{
    // The square is symmetric, so only the sizes of the normal's parts matter; ordering them so
    // that a >= b leaves one case to solve.
    double a = std::abs(nx);
    double b = std::abs(ny);
    if (a < b)
        std::swap(a, b);
    // The square's reach along the normal: beyond it the edge misses the pixel altogether. For the
    // normal (0.6, 0.8) this is 0.7.
    const double half = (a + b) / 2;
    if (inside >= half)
        return 1;
    if (inside <= -half)
        return 0;
    // Within this distance of the centre the edge crosses two opposite sides, and the area grows
    // linearly; beyond it the edge cuts off a corner triangle. With b = 0 it equals `half`, so the
    // divisions by b below are never reached.
    const double linear = (a - b) / 2;
    if (inside > linear) {
        // With the normal (0.6, 0.8) and inside = 0.5, u is 0.2 and the cut corner has the area
        // 0.04 / 0.96, which leaves about 0.958 covered.
        const double u = half - inside;
        return 1 - u * u / (2 * a * b);
    }
    if (inside < -linear) {
        const double u = half + inside;
        return u * u / (2 * a * b);
    }
    return 0.5 + inside / a;
}

// An axis-aligned ellipse in device pixels.
struct Oval {
    double cx = 0;
    double cy = 0;
    double rx = 0;
    double ry = 0;

    // Half the width at row centre y of the ellipse grown by `grow` pixels;
    // negative when the row misses it.
    double halfWidth(double y, double grow) const
    {
        // A negative `grow` may shrink the ellipse to nothing; that counts as a miss, and it also
        // keeps the division by ey valid.
        const double ex = rx + grow;
        const double ey = ry + grow;
        if (ex <= 0 || ey <= 0)
            return -1;
        const double v = (y - cy) / ey;
        return v >= 1 || v <= -1 ? -1 : ex * std::sqrt(1 - v * v);
    }

    // Signed distance from the outline of the point (x, y), `length` away
    // from the centre, measured along that ray: positive outside. Exact for a
    // circle and close for the slightly squashed ones drawn here.
    double distance(double x, double y, double length) const
    {
        // q is the point's distance from the centre in units of the radius, so the outline lies at
        // length / q on the same ray. For a circle of radius 10 and a point 12 away, q is 1.2 and
        // the result 2. The centre has no ray and takes the shorter radius, negated.
        const double u = (x - cx) / rx;
        const double v = (y - cy) / ry;
        const double q = std::sqrt(u * u + v * v);
        return q > 0 ? length * (1 - 1 / q) : -std::min(rx, ry);
    }
};

// A colour's channels, for mixing gradients in premultiplied form as Qt does.
uint32_t mix(uint32_t a, uint32_t b, double f)
{
    // Clamping lets callers pass rows above or below the gradient, and it keeps each rounded
    // channel within 255, so none runs into its neighbour.
    f = std::clamp(f, 0.0, 1.0);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = (a >> shift) & 0xff;
        const double to = (b >> shift) & 0xff;
        result |= uint32_t(from + (to - from) * f + 0.5) << shift;
    }
    return result;
}

} // namespace

// Keeps a pointer to the image, not a copy: the image must outlive the raster. The clip is in
// device pixels and has to lie inside the image, since the fills check columns and rows against
// nothing else.
RoundRaster::RoundRaster(QImage &image, QRect clip, double sx, double sy, double dx, double dy)
    : m_image(&image)
    , m_clip(clip)
    , m_sx(sx)
    , m_sy(sy)
    , m_dx(dx)
    , m_dy(dy)
{
}

std::optional<RoundRaster> RoundRaster::of(QPainter &painter)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    // Only a painter on an image itself: a redirected one (a widget's, into
    // its window's backing store) may shift and clip in ways not seen here.
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image || engine->paintDevice() != device)
        return std::nullopt;
    auto *image = static_cast<QImage *>(device);
    // A shared image would be copied on write, away from the painter's pixels.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || !image->isDetached())
        return std::nullopt;
    // Scaling and shifting keep circles as axis-aligned ellipses, the only shape Oval can
    // describe; a rotation or shear is refused. Scales may still be negative, hence the std::abs
    // on radii elsewhere.
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale)
        return std::nullopt;
    QRect clip = image->rect();
    // An empty system clip means no restriction. One of several rectangles is refused because
    // m_clip holds a single one, and its bounding box would let pixels between them be painted.
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1)
            return std::nullopt;
        clip &= system.boundingRect();
    }
    return RoundRaster(*image, clip, transform.m11(), transform.m22(), transform.dx(), transform.dy());
}

namespace {

std::optional<RoundRaster> rowByRow(QPainter &painter, double diameter)
{
    std::optional<RoundRaster> raster = RoundRaster::of(painter);
    // The limit is in device pixels: a diameter of 40 is drawn by the painter at scale 1, but row
    // by row at scale 2, where it spans 80.
    if (raster && diameter * raster->scale() < 64)
        raster.reset();
    return raster;
}

} // namespace

void RoundRaster::circle(QPainter &painter, QPointF center, double diameter, const QColor &color)
{
    if (const std::optional<RoundRaster> raster = rowByRow(painter, diameter)) {
        raster->fillEllipse(center, diameter / 2, diameter / 2, color);
        return;
    }
    // Here the edges are smooth only if the caller has turned on the painter's antialiasing; the
    // row-by-row path does not look at that hint.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(center, diameter / 2, diameter / 2);
}

void RoundRaster::ring(QPainter &painter, QPointF center, double radius, double width, const QColor &color)
{
    if (const std::optional<RoundRaster> raster = rowByRow(painter, 2 * radius)) {
        raster->fillRing(center, radius, radius - width, color);
        return;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    // A pen straddles its path, so the path is moved in by half the width. Radius 50 and width 4
    // give a path at 48 that covers 46 to 50, the same band fillRing gets above.
    painter.drawEllipse(center, radius - width / 2, radius - width / 2);
}

double RoundRaster::scale() const { return std::max(std::abs(m_sx), std::abs(m_sy)); }

namespace {

struct Target {
    uchar *bits;
    qsizetype stride;
    QRect clip;

    uint32_t *line(int row) const { return reinterpret_cast<uint32_t *>(bits + row * stride); }
};

// Columns whose pixel centres lie within `half` of x = c.
std::pair<int, int> columns(double c, double half)
{
    // An empty range, first after last: no column satisfies both bounds, so callers need no
    // separate test for a missed row.
    if (half < 0)
        return {1, 0};
    // Column n has its centre at n + 0.5. For c = 10 and half = 2 this gives 8 to 11, whose
    // centres run from 8.5 to 11.5. Both ends are inclusive.
    return {int(std::ceil(c - half - 0.5)), int(std::floor(c + half - 0.5))};
}

// A translucent colour laid over a run of pixels, with the same rounding as
// `over`; four pixels at a time where SSE2 is there (a large eye or ring
// spends most of its time here).
void blendRun(uint32_t *line, int from, int to, uint32_t color)
{
    const uint32_t keep = 255 - (color >> 24);
    int col = from;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(short(keep));
    const __m128i round = _mm_set1_epi16(0x80);
    const __m128i source = _mm_set1_epi32(int(color));
    // The arithmetic of byteMul in 16-bit lanes. The largest sum, 255 * 255 + 254 + 128 = 65407,
    // still fits, and the logical shift treats it as unsigned.
    auto scaled = [&](__m128i channels) {
        const __m128i product = _mm_mullo_epi16(channels, factor);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), round), 8);
    };
    for (; col + 3 <= to; col += 4) {
        auto *at = reinterpret_cast<__m128i *>(line + col);
        const __m128i pixels = _mm_loadu_si128(at);
        const __m128i kept = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(pixels, zero)),
                                              scaled(_mm_unpackhi_epi8(pixels, zero)));
        // Adding whole 32-bit pixels cannot carry between channels: a premultiplied source channel
        // is at most its alpha, and the kept part at most 255 less that alpha.
        _mm_storeu_si128(at, _mm_add_epi32(kept, source));
    }
#endif
    // Takes the up to three pixels left over from the groups of four, or the whole run without
    // SSE2.
    for (; col <= to; ++col)
        line[col] = color + byteMul(line[col], keep);
}

void fillRun(uint32_t *line, int from, int to, uint32_t color)
{
    if ((color >> 24) == 255) {
        std::fill(line + from, line + to + 1, color);
        return;
    }
    blendRun(line, from, to, color);
}

// Fills the outer ellipse less the hole (if any) with one colour: runs that
// are surely inside in one go, the pixels along the outlines one by one.
void band(const Target &target, const Oval &outer, const Oval *hole, uint32_t color)
{
    // A premultiplied colour of 0 is fully transparent and would change no pixel.
    if (!(outer.rx > 0 && outer.ry > 0) || color == 0)
        return;
    const QRect &clip = target.clip;
    const int top = std::max(clip.top(), int(std::floor(outer.cy - outer.ry - 1)));
    const int bottom = std::min(clip.bottom(), int(std::ceil(outer.cy + outer.ry + 1)));
    for (int row = top; row <= bottom; ++row) {
        const double y = row + 0.5;
        const double reach = outer.halfWidth(y, 1);
        if (reach < 0)
            continue;
        auto [first, last] = columns(outer.cx, reach + 0.5);
        first = std::max(first, clip.left());
        last = std::min(last, clip.right());
        // A pixel's corner is about 0.71 from its centre, so a margin of one pixel sorts columns
        // safely: inside the outer ellipse shrunk by 1 is full, outside the hole grown by 1 is
        // untouched by it, inside the hole shrunk by 1 is empty. All ranges use outer.cx, so the
        // hole must share the outer ellipse's centre.
        const auto [fullFirst, fullLast] = columns(outer.cx, outer.halfWidth(y, -1));
        const auto [holeFirst, holeLast] = columns(outer.cx, hole ? hole->halfWidth(y, 1) : -1);
        const auto [emptyFirst, emptyLast] = columns(outer.cx, hole ? hole->halfWidth(y, -1) : -1);
        uint32_t *line = target.line(row);
        int col = first;
        while (col <= last) {
            if (col >= fullFirst && col <= fullLast && (col < holeFirst || col > holeLast)) {
                int end = std::min(fullLast, last);
                // Stops the run just before the hole's edge zone; the right-hand part is picked up
                // as a new run once col has passed that zone.
                if (holeFirst <= holeLast && holeFirst > col)
                    end = std::min(end, holeFirst - 1);
                fillRun(line, col, end, color);
                col = end + 1;
                continue;
            }
            if (col >= emptyFirst && col <= emptyLast) {
                col = emptyLast + 1;
                continue;
            }
            const double x = col + 0.5;
            const double length = std::sqrt((x - outer.cx) * (x - outer.cx) + (y - outer.cy) * (y - outer.cy));
            if (length > 0) {
                const double nx = (x - outer.cx) / length;
                const double ny = (y - outer.cy) / length;
                // Coverage of the ring is that of the outer ellipse less that of the hole. With
                // radii 50 and 46, a pixel centre 49.9 out along an axis gets 0.6 - 0 = 0.6.
                double coverage = areaInside(-outer.distance(x, y, length), nx, ny);
                if (hole)
                    coverage -= areaInside(-hole->distance(x, y, length), nx, ny);
                if (coverage > 0)
                    line[col] = over(line[col], covered(color, std::min(coverage, 1.0)));
            }
            ++col;
        }
    }
}

} // namespace

void RoundRaster::fillEllipse(QPointF center, double rx, double ry, const QColor &color) const
{
    const Oval oval{m_sx * center.x() + m_dx, m_sy * center.y() + m_dy, rx * std::abs(m_sx), ry * std::abs(m_sy)};
    // bits() copies the pixels first if the image has become shared since `of` checked it, so no
    // copy of the image may be taken in between.
    band({m_image->bits(), m_image->bytesPerLine(), m_clip}, oval, nullptr, premultiplied(color));
}

void RoundRaster::fillRing(QPointF center, double outer, double inner, const QColor &color) const
{
    const double cx = m_sx * center.x() + m_dx;
    const double cy = m_sy * center.y() + m_dy;
    const Oval out{cx, cy, outer * std::abs(m_sx), outer * std::abs(m_sy)};
    const Oval hole{cx, cy, inner * std::abs(m_sx), inner * std::abs(m_sy)};
    // An inner radius of zero or less leaves a full disc; passing it on as a hole would make
    // Oval::distance divide by that radius.
    band({m_image->bits(), m_image->bytesPerLine(), m_clip}, out, inner > 0 ? &hole : nullptr,
         premultiplied(color));
}

void RoundRaster::fillSphere(QPointF center, double radius, const Shadow &far, const Shadow &near,
                             const QColor &top, const QColor &bottom, double outlineWidth,
                             const QColor &outline) const
{
    const Target target{m_image->bits(), m_image->bytesPerLine(), m_clip};
    const double ax = std::abs(m_sx);
    const double ay = std::abs(m_sy);
    auto oval = [&](QPointF c, double r) { return Oval{m_sx * c.x() + m_dx, m_sy * c.y() + m_dy, r * ax, r * ay}; };
    const Oval body = oval(center, radius);
    const Oval rim = oval(center, radius - outlineWidth);
    struct Fade {
        Oval oval;
        double inner;
        double opacity;
    };
    // Shadows without opacity or size are dropped, which also avoids dividing by a zero radius.
    // `inner` stays below 1 because the fade is divided by 1 - inner.
    Fade fades[2];
    int fadeCount = 0;
    for (const Shadow *shadow : {&far, &near})
        if (shadow->opacity > 0 && shadow->radius > 0)
            fades[fadeCount++] = {oval(shadow->center, shadow->radius), std::clamp(shadow->inner, 0.0, 0.999),
                                  shadow->opacity};

    const uint32_t topColor = premultiplied(top);
    const uint32_t bottomColor = premultiplied(bottom);
    const uint32_t outlineColor = premultiplied(outline);
    // Rows fully inside the body and clear of its outline take the body's
    // colour as is; only the rim is worked out pixel by pixel.
    const double margin = outlineWidth * std::max(ax, ay) + 1.5;

    // The shadows may reach beyond the body, so the rows to visit span all the ovals.
    double upper = body.cy - body.ry;
    double lower = body.cy + body.ry;
    for (int i = 0; i < fadeCount; ++i) {
        upper = std::min(upper, fades[i].oval.cy - fades[i].oval.ry);
        lower = std::max(lower, fades[i].oval.cy + fades[i].oval.ry);
    }
    const int firstRow = std::max(m_clip.top(), int(std::floor(upper - 1)));
    const int lastRow = std::min(m_clip.bottom(), int(std::ceil(lower + 1)));
    for (int row = firstRow; row <= lastRow; ++row) {
        const double y = row + 0.5;
        // Maps the row back to logical coordinates and takes its share of the body's height: 0 at
        // the top, 1 at the bottom. Rows that only shadows reach fall outside that range, and mix
        // clamps them.
        const double along = ((y - m_dy) / m_sy - (center.y() - radius)) / (2 * radius);
        const uint32_t color = mix(topColor, bottomColor, along);
        const bool opaque = (color >> 24) == 255;

        double left = 1e300;
        double right = -1e300;
        auto extend = [&](const Oval &o) {
            const double w = o.halfWidth(y, 1);
            if (w >= 0) {
                left = std::min(left, o.cx - w);
                right = std::max(right, o.cx + w);
            }
        };
        extend(body);
        for (int i = 0; i < fadeCount; ++i)
            extend(fades[i].oval);
        if (left > right)
            continue;
        const int x0 = std::max(m_clip.left(), int(std::floor(left)));
        const int x1 = std::min(m_clip.right(), int(std::ceil(right)));
        // Stands for an empty run: the first edge loop then covers x0 to x1 and the second
        // nothing.
        int runStart = x1 + 1;
        int runEnd = x1;
        if (const double inner = body.halfWidth(y, -margin); inner >= 0) {
            runStart = std::max(x0, int(std::ceil(body.cx - inner - 0.5)));
            runEnd = std::min(x1, int(std::floor(body.cx + inner - 0.5)));
            // Clipping can empty the run. With x1 = 10 and a run starting at 20, the first edge
            // loop would go on to column 19, past the clip, so the empty form is restored.
            if (runStart > runEnd) {
                runStart = x1 + 1;
                runEnd = x1;
            }
        }
        uint32_t *line = target.line(row);
        // Composes one pixel in the order shadows, body, outline, and stores it once. It blends
        // over what is there, so each column must be visited only once.
        auto edge = [&](int col) {
            const double x = col + 0.5;
            uint32_t pixel = line[col];
            for (int i = 0; i < fadeCount; ++i) {
                const Fade &fade = fades[i];
                const double u = (x - fade.oval.cx) / fade.oval.rx;
                const double v = (y - fade.oval.cy) / fade.oval.ry;
                const double rho = std::sqrt(u * u + v * v);
                // Full opacity up to `inner`, then a straight fall to zero at the radius. With
                // inner 0.5, opacity 0.4 and rho 0.75 this is 0.2, an alpha byte of 51.
                const double alpha =
                    rho <= fade.inner ? fade.opacity : rho >= 1 ? 0 : fade.opacity * (1 - rho) / (1 - fade.inner);
                if (const uint32_t a = uint32_t(alpha * 255 + 0.5); a > 0)
                    pixel = over(pixel, a << 24);
            }
            const double length = std::sqrt((x - body.cx) * (x - body.cx) + (y - body.cy) * (y - body.cy));
            if (length > 0) {
                const double nx = (x - body.cx) / length;
                const double ny = (y - body.cy) / length;
                const double inBody = areaInside(-body.distance(x, y, length), nx, ny);
                if (inBody > 0)
                    pixel = over(pixel, covered(color, inBody));
                // The outline covers what lies in the body but not in the smaller rim ellipse.
                // Both share a centre, so the same normal serves for both.
                const double onRim = inBody - areaInside(-rim.distance(x, y, length), nx, ny);
                if (onRim > 0)
                    pixel = over(pixel, covered(outlineColor, onRim));
            } else {
                // At the exact centre there is no direction to form a normal from, so the pixel
                // counts as fully covered.
                pixel = opaque ? color : over(pixel, color);
            }
            line[col] = pixel;
        };
        for (int col = x0; col < runStart; ++col)
            edge(col);
        if (runStart <= runEnd)
            fillRun(line, runStart, runEnd, color);
        for (int col = std::max(runEnd + 1, x0); col <= x1; ++col)
            edge(col);
    }
}

} // namespace vellora
