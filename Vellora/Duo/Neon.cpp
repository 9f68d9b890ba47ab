#include "Duo/Neon.h"

#include "Support/AccentStore.h"
#include "Support/Painting/Blur.h"
#include "Support/Painting/PoolDraw.h"
#include "Support/Painting/PremultipliedPixel.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <QWidget>
#include <QTimeZone>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vellora::Neon {

QColor accent(double alpha)
{
    return AccentStore::shared().color(alpha).color();
}

QColor cyanMix(double alpha)
{
    return AccentStore::shared().color(u"#2BB8E0"_s, 0.6, alpha).color();
}

QColor violetMix(double alpha)
{
    return AccentStore::shared().color(u"#C45CE0"_s, 0.55, alpha).color();
}

QColor accentTint()
{
    return accent(0.12);
}

void paintBackground(QPainter &painter, const QRectF &rect, const QColor &frame)
{
    const QColor canvas = Theme::canvas().color();
    const QColor warm = accent(0.10);
    const QColor cool = cyanMix(0.08);
    const QString key = u"background:%1:%2:%3:%4"_s.arg(canvas.rgba(), 0, 16)
                            .arg(warm.rgba(), 0, 16)
                            .arg(cool.rgba(), 0, 16)
                            .arg(frame.rgba(), 0, 16);
    // Two glows over the whole sheet are the most pixels of any layer; they
    // change only with the size and the colours.
    const QImage picture = sprite(key, rect.size(), ratioOf(painter), [&](QPainter &inner) {
        const QRectF area(QPointF(0, 0), rect.size());
        inner.fillRect(area, canvas);
        auto glow = [&](QPointF unit, double radius, const QColor &color) {
            const QPointF centre(unit.x() * area.width(), unit.y() * area.height());
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, color);
            QColor clear = color;
            clear.setAlpha(0);
            gradient.setColorAt(1, clear);
            inner.fillRect(area, gradient);
        };
        glow({0.2, 0.12}, 360, warm);
        glow({0.85, 0.92}, 320, cool);
        if (frame.alpha() > 0) {
            inner.setPen(QPen(frame, 1));
            inner.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }, canvas.alpha() == 255);
    painter.drawImage(rect.topLeft(), picture);
}

QLinearGradient gradient(const QRectF &rect)
{
    QLinearGradient result(rect.left(), rect.center().y(), rect.right(), rect.center().y());
    result.setColorAt(0, cyanMix());
    result.setColorAt(0.5, accent());
    result.setColorAt(1, violetMix());
    return result;
}

QConicalGradient angular(const QPointF &centre, double degrees)
{
    // Qt sweeps counter-clockwise on screen; the stops are mirrored so the
    // colours follow the clock like the rest of the writer's motion, and a
    // clockwise turn is a negative start angle.
    QConicalGradient result(centre, -degrees);
    result.setColorAt(0, cyanMix());
    result.setColorAt(1.0 / 3, violetMix());
    result.setColorAt(2.0 / 3, accent());
    result.setColorAt(1, cyanMix());
    return result;
}

double referenceSeconds(const QDateTime &date)
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    return double(date.toMSecsSinceEpoch() - reference) / 1000.0;
}

namespace {

// What a brush paints relative to origin: its colour, or its gradient's
// stops and geometry moved to origin.
QString brushKey(const QBrush &brush, const QPointF &origin)
{
    QString key = QString::number(int(brush.style())) + u':' + QString::number(brush.color().rgba(), 16);
    const QGradient *gradient = brush.gradient();
    if (!gradient)
        return key;
    for (const QGradientStop &stop : gradient->stops())
        key += u":%1@%2"_s.arg(stop.second.rgba(), 0, 16).arg(stop.first);
    auto point = [&](const QPointF &p) { return u":%1,%2"_s.arg(p.x() - origin.x()).arg(p.y() - origin.y()); };
    switch (gradient->type()) {
    case QGradient::LinearGradient: {
        const auto *linear = static_cast<const QLinearGradient *>(gradient);
        key += point(linear->start()) + point(linear->finalStop());
        break;
    }
    case QGradient::RadialGradient: {
        const auto *radial = static_cast<const QRadialGradient *>(gradient);
        key += point(radial->center()) + point(radial->focalPoint()) + u':' + QString::number(radial->radius());
        break;
    }
    case QGradient::ConicalGradient: {
        const auto *conical = static_cast<const QConicalGradient *>(gradient);
        key += point(conical->center()) + u':' + QString::number(conical->angle());
        break;
    }
    default:
        break;
    }
    return key;
}

// Drawn pictures by key, with costs in KiB. Frames are drawn on two
// threads at once. The lock covers the cache only, never the drawing: a
// fill on the GUI thread may wait for the pool, whose thread may be waiting
// for the lock.
struct SpriteCache {
    explicit SpriteCache(int kib) : pictures(kib) {}
    QMutex lock;
    QCache<QString, QImage> pictures;
};

SpriteCache &sprites()
{
    // Room for the sheet's background at 2× and every smaller layer of a
    // few appearances.
    static SpriteCache cache(48 * 1024);
    return cache;
}

// Blurred shadows by outline, colour and ratio.
SpriteCache &shadowSprites()
{
    static SpriteCache cache(16 * 1024);
    return cache;
}

} // namespace

QImage sprite(const QString &key, const QSizeF &size, double ratio, const std::function<void(QPainter &)> &draw,
             bool opaque)
{
    SpriteCache &cache = sprites();
    QMutex &lock = cache.lock;
    const QString full = u"%1|%2x%3@%4:%5"_s.arg(key).arg(size.width()).arg(size.height()).arg(ratio).arg(opaque);
    {
        const QMutexLocker locked(&lock);
        if (const QImage *found = cache.pictures.object(full))
            return *found;
    }
    // An opaque picture is copied rather than blended when drawn.
    QImage image(QSize(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio)))),
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter inner(&image);
        inner.setRenderHint(QPainter::Antialiasing);
        draw(inner);
    }
    const QMutexLocker locked(&lock);
    cache.pictures.insert(full, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

double ratioOf(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

void drawSprite(QPainter &painter, const QImage &sprite, const QPointF &centre, double scale, double degrees)
{
    const double ratio = sprite.devicePixelRatio();
    const QSizeF logical(sprite.width() / ratio, sprite.height() / ratio);
    const QRectF box(-logical.width() / 2, -logical.height() / 2, logical.width(), logical.height());
    if (scale == 1 && degrees == 0) {
        painter.drawImage(box.translated(centre), sprite);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.rotate(degrees);
    painter.scale(scale, scale);
    painter.drawImage(box, sprite);
    painter.restore();
}

namespace {


// The angle of (x, y) in radians, within about 1e-5 of atan2 and
// several times cheaper: a ring asks for it at every one of its pixels.
inline double quickAngle(double y, double x)
{
    const double ax = std::abs(x), ay = std::abs(y);
    const double big = std::max(ax, ay);
    if (big == 0)
        return 0;
    const double a = std::min(ax, ay) / big;
    const double s = a * a;
    double r = a * (0.9998660 + s * (-0.3302995 + s * (0.1801410 + s * (-0.0851330 + s * 0.0208351))));
    if (ay > ax)
        r = M_PI / 2 - r;
    if (x < 0)
        r = M_PI - r;
    return y < 0 ? -r : r;
}

using ColourTable = std::array<quint32, 1024>;

// The colours of stops as 1024 premultiplied pixels, from the first stop to
// the last, made by the painter's own gradient code so they match its
// gradient fills sample for sample. The last few sets of stops are kept.
std::shared_ptr<const ColourTable> colourTable(const QGradientStops &stops)
{
    // As for sprite(): no drawing under the lock.
    static QMutex lock;
    static QList<std::pair<QGradientStops, std::shared_ptr<const ColourTable>>> made;
    {
        const QMutexLocker locked(&lock);
        for (const auto &[madeFor, table] : std::as_const(made)) {
            if (madeFor == stops)
                return table;
        }
    }
    QImage line(1024, 1, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::transparent);
    {
        QPainter painter(&line);
        QLinearGradient gradient(0, 0, 1024, 0);
        gradient.setStops(stops);
        painter.fillRect(line.rect(), gradient);
    }
    auto table = std::make_shared<ColourTable>();
    std::memcpy(table->data(), line.constScanLine(0), sizeof(ColourTable));
    const QMutexLocker locked(&lock);
    made.prepend({stops, table});
    if (made.size() > 6)
        made.removeLast();
    return table;
}

// What a painter draws on when its pixels can be worked out here instead of
// by the painter: a premultiplied image, drawn over, scaled alike on both
// axes and moved but not turned; clip holds the pixels it may touch.
struct Raster {
    QImage *image = nullptr;
    QTransform toDevice;
    double scale = 1;
    QRect clip;
};

bool rasterOf(QPainter &painter, Raster &raster)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QTransform toDevice = painter.deviceTransform();
    if (image->format() != QImage::Format_ARGB32_Premultiplied
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !toDevice.isAffine()
        || toDevice.isRotating() || toDevice.m11() != toDevice.m22() || toDevice.m11() <= 0)
        return false;
    raster.image = image;
    raster.toDevice = toDevice;
    raster.scale = toDevice.m11();
    raster.clip = image->rect();
    if (painter.hasClipping())
        raster.clip &= toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
    return true;
}

// A centre on the pixel grid or on a pixel's centre mirrors the pixels
// right of it and below it into the other three quarters: pixel x mirrors
// into mirrorX − x, row y into mirrorY − y. First row and column are the
// quarter's.
struct Quarter {
    int mirrorX;
    int mirrorY;
    int firstRow;
    int firstColumn;
};

std::optional<Quarter> quarterOf(const QPointF &c)
{
    const double twiceX = 2 * c.x();
    const double twiceY = 2 * c.y();
    if (twiceX != std::round(twiceX) || twiceY != std::round(twiceY) || std::abs(twiceX) >= 1e6
        || std::abs(twiceY) >= 1e6)
        return std::nullopt;
    return Quarter{int(twiceX) - 1, int(twiceY) - 1, int(std::ceil(c.y() - 0.5)), int(std::ceil(c.x() - 0.5))};
}

// colour, already scaled by its cover, laid over the pixel.
[[gnu::always_inline]] inline void blendOnto(quint32 *pixel, quint32 colour)
{
    *pixel = colour + byteMul(*pixel, 255 - (colour >> 24));
}

// The pixels of raster whose centres lie less than outer and more than
// inner device pixels from c, within its clip: visit(pixel, dx, dy, dy2)
// gets each with its centre's offset from c.
template <typename Visit>
[[gnu::always_inline]] inline void forBand(const Raster &raster, const QPointF &c, double inner, double outer,
                                           Visit visit)
{
    const QRect clip = raster.clip;
    const int top = std::max(clip.top(), int(std::floor(c.y() - outer)));
    const int bottom = std::min(clip.bottom(), int(std::ceil(c.y() + outer)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - c.y();
        if (std::abs(dy) >= outer)
            continue;
        const double dy2 = dy * dy;
        const double reach = std::sqrt(outer * outer - dy2);
        const double hole = std::abs(dy) < inner ? std::sqrt(inner * inner - dy2) : 0;
        auto *pixels = reinterpret_cast<quint32 *>(raster.image->bits() + y * raster.image->bytesPerLine());
        auto span = [&](double from, double to) {
            const int x0 = std::max(clip.left(), int(std::floor(from)));
            const int x1 = std::min(clip.right(), int(std::ceil(to)));
            for (int x = x0; x <= x1; ++x)
                visit(pixels + x, x + 0.5 - c.x(), dy, dy2);
        };
        if (hole > 0) {
            span(c.x() - reach, c.x() - hole);
            span(c.x() + hole, c.x() + reach);
        } else {
            span(c.x() - reach, c.x() + reach);
        }
    }
}

// The rows of the same band a quarter at a time, for a centre the quarter
// mirrors about: row(below, above, dy, dy2, x0, x1) gets each row below c
// (below) and its mirror above c (above), either null where outside the
// clip or the mirror is the row itself, with the row's offset and the
// quarter's columns x0 to x1 that may touch the band.
template <typename Row>
[[gnu::always_inline]] inline void forQuarterRows(const Raster &raster, const QPointF &c, const Quarter &quarter,
                                                  double inner, double outer, Row row)
{
    const QRect clip = raster.clip;
    uchar *bits = raster.image->bits();
    const qsizetype stride = raster.image->bytesPerLine();
    auto line = [&](int y) { return reinterpret_cast<quint32 *>(bits + y * stride); };
    auto inRows = [&](int y) { return y >= clip.top() && y <= clip.bottom(); };
    const int lastRow = int(std::ceil(c.y() + outer));
    for (int y = quarter.firstRow; y <= lastRow; ++y) {
        const int my = quarter.mirrorY - y;
        quint32 *below = inRows(y) ? line(y) : nullptr;
        quint32 *above = my != y && inRows(my) ? line(my) : nullptr;
        if (!below && !above)
            continue;
        const double dy = y + 0.5 - c.y();
        if (dy >= outer)
            continue;
        const double dy2 = dy * dy;
        const double reach = std::sqrt(outer * outer - dy2);
        const double hole = dy < inner ? std::sqrt(inner * inner - dy2) : 0;
        row(below, above, dy, dy2, std::max(quarter.firstColumn, int(std::floor(c.x() + hole))),
            int(std::ceil(c.x() + reach)));
    }
}

// The same band a quarter at a time, for a centre the quarter mirrors
// about: visit(dx, dy, dy2, pixels) gets each pixel right of and below c
// with its offset, and pixels[4] the pixels it stands for: itself, its
// mirror to the left, above, and both; null where outside the clip or
// where a mirror is the pixel itself.
template <typename Visit>
[[gnu::always_inline]] inline void forBandQuarter(const Raster &raster, const QPointF &c, const Quarter &quarter,
                                                  double inner, double outer, Visit visit)
{
    const QRect clip = raster.clip;
    auto inColumns = [&](int x) { return x >= clip.left() && x <= clip.right(); };
    forQuarterRows(raster, c, quarter, inner, outer,
                   [&](quint32 *below, quint32 *above, double dy, double dy2, int x0, int x1) {
                       for (int x = x0; x <= x1; ++x) {
                           const int mx = quarter.mirrorX - x;
                           const bool right = inColumns(x);
                           const bool left = mx != x && inColumns(mx);
                           if (!right && !left)
                               continue;
                           quint32 *const pixels[4] = {below && right ? below + x : nullptr,
                                                       below && left ? below + mx : nullptr,
                                                       above && right ? above + x : nullptr,
                                                       above && left ? above + mx : nullptr};
                           visit(x + 0.5 - c.x(), dy, dy2, pixels);
                       }
                   });
}

#ifdef __SSE2__
// Four premultiplied pixels, each scaled by its own level (0 to 255, one
// per 32-bit lane), rounded as byteMul.
[[gnu::always_inline]] inline __m128i byteMulFour(__m128i pixels, __m128i levels)
{
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    // Each level in both 16-bit halves of its pixel.
    levels = _mm_or_si128(levels, _mm_slli_epi32(levels, 16));
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), levels);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(pixels, mask), levels);
    ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
    rb = _mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half);
    return _mm_or_si128(_mm_andnot_si128(mask, ag), _mm_srli_epi16(rb, 8));
}

// Four premultiplied colours laid over four pixels, rounded as blendOnto.
[[gnu::always_inline]] inline void blendFour(quint32 *pixels, __m128i colours)
{
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(colours, _mm_setzero_si128())) == 0xffff)
        return;
    auto *at = reinterpret_cast<__m128i *>(pixels);
    const __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(colours, 24));
    _mm_storeu_si128(at, _mm_add_epi32(colours, byteMulFour(_mm_loadu_si128(at), keep)));
}

// The colours at four indices, wrapped into the table.
[[gnu::always_inline]] inline __m128i gatherFour(const quint32 *colours, __m128 indices)
{
    alignas(16) qint32 index[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(index),
                    _mm_and_si128(_mm_cvttps_epi32(indices), _mm_set1_epi32(1023)));
    return _mm_setr_epi32(qint32(colours[index[0]]), qint32(colours[index[1]]), qint32(colours[index[2]]),
                          qint32(colours[index[3]]));
}
#endif

} // namespace

void strokeRing(QPainter &painter, const QPointF &centre, double diameter, double width, double degrees,
                double opacity)
{
    const double alpha = opacity * painter.opacity();
    Raster raster;
    if (!rasterOf(painter, raster)) {
        painter.save();
        painter.setOpacity(alpha);
        painter.setPen(QPen(QBrush(angular(centre, degrees)), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter));
        painter.restore();
        return;
    }
    if (alpha <= 0 || width <= 0 || raster.clip.isEmpty())
        return;
    const std::shared_ptr<const ColourTable> table = colourTable(angular(QPointF()).stops());
    const quint32 *colours = table->data();
    const double scale = raster.scale;
    const QPointF c = raster.toDevice.map(centre);
    const double radius = diameter / 2 * scale;
    const double half = width / 2 * scale;
    // A pixel is touched while its centre is less than half a pixel outside
    // the pen: the rows and spans stop there.
    const double inner = std::max(0.0, radius - half - 0.5);
    const double outer = radius + half + 0.5;
    const int cover = int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    const double thin = std::min(1.0, 2 * half);
    // Where the sweep is at three o'clock, as an index into the colours:
    // the painter's conical gradient runs counter-clockwise from there, so a
    // clockwise turn moves it back. Kept well above zero, so truncating an
    // index floors it and a mask wraps it.
    const double base = (std::fmod(degrees, 360.0) / 360.0 + 8) * 1024;
    constexpr double indexPerRadian = 1024 / (2 * M_PI);
    // The pixel's cover times the opacity, 0 to 255.
    auto levelAt = [&](double d) {
        const double covered = std::clamp(std::min(d - (radius - half), (radius + half) - d) + 0.5, 0.0, 1.0) * thin;
        return quint32(covered * cover + 0.5);
    };
    auto put = [colours](quint32 *pixel, double index, quint32 level) __attribute__((always_inline)) {
        const quint32 colour = colours[int(index) & 1023];
        blendOnto(pixel, level == 255 ? colour : byteMul(colour, level));
    };

    // A centre on the pixel grid or on a pixel's centre (every centre the
    // writer draws at whole or double pixel ratio) mirrors each pixel of one
    // quarter into the other three: distance and angle are worked out once
    // for four pixels.
    if (const std::optional<Quarter> quarter = quarterOf(c)) {
        const int mirrorX = quarter->mirrorX;
        const QRect clip = raster.clip;
        auto inColumns = [&](int x) { return x >= clip.left() && x <= clip.right(); };
#ifdef __SSE2__
        const __m128 penInside = _mm_set1_ps(float(radius - half));
        const __m128 penOutside = _mm_set1_ps(float(radius + half));
        const __m128 penThin = _mm_set1_ps(float(thin));
        const __m128 penCover = _mm_set1_ps(float(cover));
        const __m128 turnBase = _mm_set1_ps(float(base));
        const __m128 halfTurn = _mm_set1_ps(512.0f);
#endif
        forQuarterRows(raster, c, *quarter, inner, outer, [&](quint32 *below, quint32 *above, double dy, double dy2,
                                                              int x0, int x1) {
            // Pixel x of the quarter and its mirrors.
            auto each = [&](int x) {
                const int mx = mirrorX - x;
                const bool right = inColumns(x);
                const bool left = mx != x && inColumns(mx);
                if (!right && !left)
                    return;
                const double dx = x + 0.5 - c.x();
                const quint32 level = levelAt(std::sqrt(dx * dx + dy2));
                if (level == 0)
                    return;
                // The quarter's angle, 0 to a quarter turn, and its mirrors.
                const double a = quickAngle(dy, dx) * indexPerRadian;
                if (below) {
                    if (right)
                        put(below + x, base - a, level);
                    if (left)
                        put(below + mx, base - 512 + a, level);
                }
                if (above) {
                    if (right)
                        put(above + x, base + a, level);
                    if (left)
                        put(above + mx, base + 512 - a, level);
                }
            };
            int x = x0;
#ifdef __SSE2__
            // Four pixels of the quarter at a time, in single precision,
            // where they and their mirrors are all inside the clip.
            const __m128 rowY = _mm_set1_ps(float(dy));
            const __m128 rowY2 = _mm_set1_ps(float(dy2));
            for (; x + 3 <= x1; x += 4) {
                const int mx = mirrorX - x;
                if (mx >= x || !inColumns(x) || !inColumns(x + 3) || !inColumns(mx - 3) || !inColumns(mx)) {
                    for (int i = 0; i < 4; ++i)
                        each(x + i);
                    continue;
                }
                const __m128 dx = _mm_add_ps(_mm_set1_ps(float(x - c.x())), _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f));
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), rowY2));
                __m128 covered = _mm_min_ps(_mm_sub_ps(d, penInside), _mm_sub_ps(penOutside, d));
                covered = _mm_min_ps(_mm_max_ps(_mm_add_ps(covered, _mm_set1_ps(0.5f)), _mm_setzero_ps()),
                                     _mm_set1_ps(1.0f));
                const __m128i levels = _mm_cvttps_epi32(
                    _mm_add_ps(_mm_mul_ps(_mm_mul_ps(covered, penThin), penCover), _mm_set1_ps(0.5f)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(levels, _mm_setzero_si128())) == 0xffff)
                    continue;
                // quickAngle in a quarter, where both offsets are positive.
                const __m128 big = _mm_max_ps(dx, rowY);
                const __m128 ratio = _mm_div_ps(_mm_min_ps(dx, rowY), big);
                const __m128 square = _mm_mul_ps(ratio, ratio);
                __m128 r = _mm_add_ps(_mm_set1_ps(-0.0851330f), _mm_mul_ps(square, _mm_set1_ps(0.0208351f)));
                r = _mm_add_ps(_mm_set1_ps(0.1801410f), _mm_mul_ps(square, r));
                r = _mm_add_ps(_mm_set1_ps(-0.3302995f), _mm_mul_ps(square, r));
                r = _mm_mul_ps(ratio, _mm_add_ps(_mm_set1_ps(0.9998660f), _mm_mul_ps(square, r)));
                const __m128 steep = _mm_cmpgt_ps(rowY, dx);
                r = _mm_or_ps(_mm_and_ps(steep, _mm_sub_ps(_mm_set1_ps(float(M_PI / 2)), r)), _mm_andnot_ps(steep, r));
                const __m128 a = _mm_mul_ps(r, _mm_set1_ps(float(indexPerRadian)));
                auto shade = [&](__m128 indices) { return byteMulFour(gatherFour(colours, indices), levels); };
                auto reversed = [](__m128i four) { return _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3)); };
                if (below) {
                    blendFour(below + x, shade(_mm_sub_ps(turnBase, a)));
                    blendFour(below + mx - 3, reversed(shade(_mm_add_ps(_mm_sub_ps(turnBase, halfTurn), a))));
                }
                if (above) {
                    blendFour(above + x, shade(_mm_add_ps(turnBase, a)));
                    blendFour(above + mx - 3, reversed(shade(_mm_sub_ps(_mm_add_ps(turnBase, halfTurn), a))));
                }
            }
#endif
            for (; x <= x1; ++x)
                each(x);
        });
        return;
    }
    forBand(raster, c, inner, outer, [&](quint32 *pixel, double dx, double dy, double dy2) {
        const quint32 level = levelAt(std::sqrt(dx * dx + dy2));
        if (level != 0)
            put(pixel, base - quickAngle(dy, dx) * indexPerRadian, level);
    });
}

void fillRadial(QPainter &painter, const QPointF &centre, double radius, double hole, const QGradientStops &stops)
{
    Raster raster;
    if (!rasterOf(painter, raster) || painter.opacity() != 1) {
        QRadialGradient gradient(centre, radius, centre);
        gradient.setStops(stops);
        QPainterPath shape;
        shape.addEllipse(centre, radius, radius);
        if (hole > 0)
            shape.addEllipse(centre, hole, hole);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(shape);
        painter.restore();
        return;
    }
    if (radius <= 0 || raster.clip.isEmpty())
        return;
    const std::shared_ptr<const ColourTable> table = colourTable(stops);
    const quint32 *colours = table->data();
    const QPointF c = raster.toDevice.map(centre);
    const double outer = radius * raster.scale;
    const double inner = std::max(0.0, hole * raster.scale);
    // The painter samples the gradient at each pixel's centre and rounds to
    // the nearest of its 1024 colours.
    const double indexPerPixel = 1023 / outer;
    // Pixels wholly inside the hole are skipped; the edges are antialiased
    // by how far the pixel's centre lies inside them.
    const double clear = std::max(0.0, inner - 0.5);
    const double edge = outer + 0.5;
    const double holeEdge = inner > 0 ? inner - 0.5 : -edge;
    const QRect clip = raster.clip;
    uchar *bits = raster.image->bits();
    const qsizetype stride = raster.image->bytesPerLine();
    auto line = [&](int y) { return reinterpret_cast<quint32 *>(bits + y * stride); };
    // One pixel of row, which may lie partly or wholly outside the ring.
    auto single = [&](quint32 *row, int x, double dy2) {
        const double dx = x + 0.5 - c.x();
        const double d = std::sqrt(dx * dx + dy2);
        quint32 colour = colours[std::min(1023, int(d * indexPerPixel + 0.5))];
        const double covered = std::min(edge - d, d - holeEdge);
        if (covered < 1) {
            if (covered <= 0)
                return;
            colour = byteMul(colour, quint32(covered * 255 + 0.5));
        }
        if (colour != 0)
            blendOnto(row + x, colour);
    };
    // Columns right of the hole in a row dy2 away from the centre: the
    // first whose centre may lie outside it.
    auto pastHole = [&](double dy2) {
        return dy2 < clear * clear ? int(std::floor(c.x() + std::sqrt(clear * clear - dy2) - 0.5)) + 1 : INT_MIN;
    };

#ifdef __SSE2__
    // Where the centre is on the pixel grid or on a pixel's centre, the
    // colours of a quarter, worked out four pixels at a time where all
    // four lie wholly inside the ring, serve the three mirrored quarters.
    // Single precision, as the painter's own vector code.
    if (const std::optional<Quarter> quarter = quarterOf(c)) {
        const auto [mirrorX, mirrorY, firstRow, firstColumn] = *quarter;
        const int lastRow = int(std::ceil(c.y() + edge));
        const __m128 scale = _mm_set1_ps(float(indexPerPixel));
        const __m128 lowest = _mm_set1_ps(float(holeEdge + 1));
        const __m128 highest = _mm_set1_ps(float(edge - 1));
        const __m128 last = _mm_set1_ps(1023.5f);
        const __m128 steps = _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f);
        auto inRows = [&](int y) { return y >= clip.top() && y <= clip.bottom(); };
        auto inColumns = [&](int x) { return x >= clip.left() && x <= clip.right(); };
        for (int y = firstRow; y <= lastRow; ++y) {
            const int my = mirrorY - y;
            quint32 *below = inRows(y) ? line(y) : nullptr;
            quint32 *above = my != y && inRows(my) ? line(my) : nullptr;
            const double dy = y + 0.5 - c.y();
            const double dy2 = dy * dy;
            if ((!below && !above) || dy2 >= edge * edge)
                continue;
            // Pixel x of the quarter and its mirror in each row drawn.
            auto each = [&](int x) {
                const int mx = mirrorX - x;
                for (quint32 *row : {below, above}) {
                    if (!row)
                        continue;
                    if (inColumns(x))
                        single(row, x, dy2);
                    if (mx != x && inColumns(mx))
                        single(row, mx, dy2);
                }
            };
            int x = std::max(firstColumn, pastHole(dy2));
            const int x1 = int(std::ceil(c.x() + std::sqrt(edge * edge - dy2) - 0.5));
            const __m128 rowDistance = _mm_set1_ps(float(dy2));
            for (; x + 3 <= x1; x += 4) {
                const int mx = mirrorX - x;
                const __m128 dx = _mm_add_ps(_mm_set1_ps(float(x - c.x())), steps);
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), rowDistance));
                const __m128 inside = _mm_and_ps(_mm_cmpge_ps(d, lowest), _mm_cmple_ps(d, highest));
                // The mirrored four are mx − 3 … mx, in reverse order.
                if (_mm_movemask_ps(inside) != 0xf || mx >= x || !inColumns(x) || !inColumns(x + 3)
                    || !inColumns(mx - 3) || !inColumns(mx)) {
                    for (int i = 0; i < 4; ++i)
                        each(x + i);
                    continue;
                }
                alignas(16) qint32 index[4];
                _mm_store_si128(reinterpret_cast<__m128i *>(index),
                                _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_mul_ps(d, scale), _mm_set1_ps(0.5f)), last)));
                const __m128i four = _mm_setr_epi32(qint32(colours[index[0]]), qint32(colours[index[1]]),
                                                    qint32(colours[index[2]]), qint32(colours[index[3]]));
                const __m128i mirrored = _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3));
                for (quint32 *row : {below, above}) {
                    if (!row)
                        continue;
                    blendFour(row + x, four);
                    blendFour(row + mx - 3, mirrored);
                }
            }
            for (; x <= x1; ++x)
                each(x);
        }
        return;
    }
#endif

    const int top = std::max(clip.top(), int(std::floor(c.y() - edge)));
    const int bottom = std::min(clip.bottom(), int(std::ceil(c.y() + edge)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - c.y();
        const double dy2 = dy * dy;
        if (dy2 >= edge * edge)
            continue;
        const double reach = std::sqrt(edge * edge - dy2);
        quint32 *row = line(y);
        auto span = [&](int x0, int x1) {
            x0 = std::max(x0, clip.left());
            x1 = std::min(x1, clip.right());
            for (int x = x0; x <= x1; ++x)
                single(row, x, dy2);
        };
        const int x0 = int(std::floor(c.x() - reach - 0.5));
        const int x1 = int(std::ceil(c.x() + reach - 0.5));
        const int right = pastHole(dy2);
        if (right != INT_MIN) {
            // The hole's columns mirror the right side's about the centre.
            span(x0, int(std::ceil(2 * c.x() - right)) - 1);
            span(right, x1);
        } else {
            span(x0, x1);
        }
    }
}

namespace {

// The frame sized to widget's pixels at ratio; a new one is not drawn yet.
bool fitFrame(QImage &frame, const QWidget &widget, double ratio)
{
    const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
    if (frame.size() == pixels && frame.devicePixelRatio() == ratio)
        return true;
    frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    return false;
}

// Draws region's part of the frame, over the backdrop or clear pixels;
// true when the backdrop covered it.
bool drawFrame(QImage &frame, const QRegion &region, const QPoint &offset, const std::function<void(QPainter &)> &draw,
               const Backdrop &backdrop)
{
    bool opaque = false;
    QPainter inner(&frame);
    inner.setCompositionMode(QPainter::CompositionMode_Source);
    inner.setClipRegion(region);
    if (backdrop) {
        inner.save();
        inner.translate(-offset);
        opaque = backdrop(inner);
        inner.restore();
    }
    if (!opaque) {
        for (const QRect &rect : region)
            inner.fillRect(rect, Qt::transparent);
    }
    inner.setCompositionMode(QPainter::CompositionMode_SourceOver);
    inner.setRenderHint(QPainter::Antialiasing);
    draw(inner);
    return opaque;
}

// One untransformed image draw, which the raster engine does in place: a
// copy when the frame holds what lies beneath, else a blend.
void showFrame(QPainter &painter, const QImage &frame, bool opaque)
{
    if (opaque)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), frame);
}

} // namespace

void paintFrame(QWidget &widget, QImage &frame, const QRegion &region, const std::function<void(QPainter &)> &draw,
                const Backdrop &backdrop)
{
    QPainter painter(&widget);
    fitFrame(frame, widget, std::max(1.0, ratioOf(painter)));
    const QPoint offset = widget.mapTo(widget.window(), QPoint(0, 0));
    bool opaque = false;
    // A frame is dozens of fills taller than the raster engine keeps on one
    // thread; on the pool none of them is handed over.
    drawOnPool([&] { opaque = drawFrame(frame, region, offset, draw, backdrop); });
    showFrame(painter, frame, opaque);
}

void Frame::prepare(const QWidget &widget, const QRegion &region, const std::function<void(QPainter &)> &draw,
                    const Backdrop &backdrop)
{
    fitFrame(m_image, widget, std::max(1.0, widget.devicePixelRatioF()));
    m_opaque = drawFrame(m_image, region, widget.mapTo(widget.window(), QPoint(0, 0)), draw, backdrop);
    m_prepared = region;
}

void Frame::paint(QWidget &widget, const QRegion &region, const std::function<void(QPainter &)> &draw,
                  const Backdrop &backdrop)
{
    QPainter painter(&widget);
    if (!fitFrame(m_image, widget, std::max(1.0, ratioOf(painter))))
        m_prepared = QRegion();
    // Whatever the paint event asks beyond what was drawn ahead (a label
    // above the widget that changed too, an exposed window) is drawn now.
    const QRegion missing = region.subtracted(m_prepared);
    if (!missing.isEmpty()) {
        const QPoint offset = widget.mapTo(widget.window(), QPoint(0, 0));
        drawOnPool([&] { m_opaque = drawFrame(m_image, missing, offset, draw, backdrop); });
    }
    m_prepared = QRegion();
    showFrame(painter, m_image, m_opaque);
}

void Frame::forget()
{
    m_prepared = QRegion();
}

void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QBrush &brush)
{
    const QString key = u"symbol:"_s + name + u':' + brushKey(brush, rect.topLeft());
    const QImage mask = sprite(key, rect.size(), ratioOf(painter), [&](QPainter &inner) {
        Symbols::paint(inner, QRectF(QPointF(0, 0), rect.size()), name, Qt::black);
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.translate(-rect.topLeft());
        inner.fillRect(rect, brush);
    });
    painter.drawImage(rect.topLeft(), mask);
}

void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 const QPointF &offset)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = shape.boundingRect();
    // The sprite depends on the outline's size, not its place: shapes are
    // drawn at the sprite's origin and moved into place when painted.
    double outline = 0;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element element = shape.elementAt(i);
        outline += (i + 1) * ((element.x - bounds.left()) * 31 + (element.y - bounds.top()));
    }
    const QString key = u"%1x%2:%3:%7:%4:%5:%6"_s.arg(bounds.width(), 0, 'f', 1)
                            .arg(bounds.height(), 0, 'f', 1)
                            .arg(shape.elementCount())
                            .arg(color.rgba(), 0, 16)
                            .arg(radius)
                            .arg(ratio)
                            .arg(outline, 0, 'f', 1);
    QCache<QString, QImage> &sprites = shadowSprites().pictures;
    QMutex &lock = shadowSprites().lock;
    const double margin = std::ceil(radius * 2 + 1);
    QImage sprite;
    {
        const QMutexLocker locked(&lock);
        if (const QImage *found = sprites.object(key))
            sprite = *found;
    }
    if (sprite.isNull()) {
        QImage made(QSize(int(std::ceil((bounds.width() + 2 * margin) * ratio)),
                          int(std::ceil((bounds.height() + 2 * margin) * ratio))),
                    QImage::Format_ARGB32_Premultiplied);
        made.setDevicePixelRatio(ratio);
        made.fill(Qt::transparent);
        {
            QPainter inner(&made);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.translate(margin - bounds.left(), margin - bounds.top());
            inner.fillPath(shape, Qt::black);
        }
        blurAlpha(made, int(std::round(radius * ratio)));
        {
            // Only the alpha was blurred: colour it afterwards so the
            // premultiplied channels stay consistent.
            QPainter tint(&made);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(0, 0, made.width(), made.height()), color);
        }
        const QMutexLocker locked(&lock);
        sprites.insert(key, new QImage(made), std::max<qsizetype>(1, made.sizeInBytes() / 1024));
        sprite = made;
    }
    painter.drawImage(bounds.topLeft() - QPointF(margin, margin) + offset, sprite);
}

void strokeArc(QPainter &painter, const QPointF &centre, double diameter, double width, double sweep,
               double degrees, double opacity)
{
    const double alpha = opacity * painter.opacity();
    Raster raster;
    if (!rasterOf(painter, raster)) {
        painter.save();
        painter.setOpacity(alpha);
        painter.translate(centre);
        painter.rotate(degrees);
        QPainterPath path;
        const QRectF box(-diameter / 2, -diameter / 2, diameter, diameter);
        path.arcMoveTo(box, 0);
        path.arcTo(box, 0, -sweep);
        painter.setPen(QPen(QBrush(angular(QPointF(0, 0))), width, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
        return;
    }
    if (alpha <= 0 || width <= 0 || sweep <= 0 || raster.clip.isEmpty())
        return;
    const std::shared_ptr<const ColourTable> table = colourTable(angular(QPointF()).stops());
    const quint32 *colours = table->data();
    const QPointF c = raster.toDevice.map(centre);
    const double radius = diameter / 2 * raster.scale;
    const double half = width / 2 * raster.scale;
    // A pixel is touched while its centre is less than half a pixel outside
    // the pen: the rows and spans stop there.
    const double inner = std::max(0.0, radius - half - 0.5);
    const double outer = radius + half + 0.5;
    const double cover = std::clamp(alpha, 0.0, 1.0) * 255 * std::min(1.0, 2 * half);
    // Angles are indices into the colours, 1024 to a turn, clockwise from
    // three o'clock. The sweep's start has the conical gradient's first
    // stop, so a pixel's colour is base − its index; base is kept well above
    // zero, so truncating floors it and a mask wraps it.
    constexpr double indexPerRadian = 1024 / (2 * M_PI);
    const double start = std::fmod(degrees, 360.0) / 360.0;
    const double first = start * 1024;
    const double length = std::min(sweep, 360.0) / 360.0 * 1024;
    const double base = (start + 8) * 1024;
    // The caps are half discs about the arc's two ends, here as offsets
    // from the centre.
    const QPointF ends[2] = {radius * QPointF(std::cos(2 * M_PI * start), std::sin(2 * M_PI * start)),
                             radius * QPointF(std::cos(2 * M_PI * start + length / indexPerRadian),
                                              std::sin(2 * M_PI * start + length / indexPerRadian))};
    // Lays the arc over the pixel whose centre lies at (dx, dy) from the
    // circle's, at index, fromCircle away from the circle.
    auto shade = [&](quint32 *pixel, double dx, double dy, double index, double fromCircle)
                     __attribute__((always_inline)) {
        double along = index - first + 2048;
        along -= 1024 * std::floor(along * (1.0 / 1024));
        double distance = fromCircle;
        if (along > length) {
            const double ax = dx - ends[0].x(), ay = dy - ends[0].y();
            const double bx = dx - ends[1].x(), by = dy - ends[1].y();
            distance = std::sqrt(std::min(ax * ax + ay * ay, bx * bx + by * by));
        }
        const double covered = half + 0.5 - distance;
        if (covered <= 0)
            return;
        const auto level = quint32(std::min(covered, 1.0) * cover + 0.5);
        if (level != 0)
            blendOnto(pixel, byteMul(colours[int(base - index) & 1023], level));
    };

    // A centre on the pixel grid or on a pixel's centre: distance and angle
    // are worked out once for four mirrored pixels; only which of them the
    // sweep covers differs. Neither the arc nor a cap reaches a pixel half
    // a pixel past the pen off the circle.
    if (const std::optional<Quarter> quarter = quarterOf(c)) {
        forBandQuarter(raster, c, *quarter, inner, outer, [&](double dx, double dy, double dy2, quint32 *const *pixels) {
            const double fromCircle = std::abs(std::sqrt(dx * dx + dy2) - radius);
            if (fromCircle >= half + 0.5)
                return;
            const double a = quickAngle(dy, dx) * indexPerRadian;
            if (pixels[0])
                shade(pixels[0], dx, dy, a, fromCircle);
            if (pixels[1])
                shade(pixels[1], -dx, dy, 512 - a, fromCircle);
            if (pixels[2])
                shade(pixels[2], dx, -dy, -a, fromCircle);
            if (pixels[3])
                shade(pixels[3], -dx, -dy, a - 512, fromCircle);
        });
        return;
    }
    forBand(raster, c, inner, outer, [&](quint32 *pixel, double dx, double dy, double dy2) {
        const double fromCircle = std::abs(std::sqrt(dx * dx + dy2) - radius);
        if (fromCircle < half + 0.5)
            shade(pixel, dx, dy, quickAngle(dy, dx) * indexPerRadian, fromCircle);
    });
}

void releaseSprites()
{
    for (SpriteCache *cache : {&sprites(), &shadowSprites()}) {
        const QMutexLocker locked(&cache->lock);
        cache->pictures.clear();
    }
}

} // namespace vellora::Neon
