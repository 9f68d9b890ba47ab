#include "Universe/NodeSprites.h"

#include <QPainter>

#include <cmath>

namespace vellora {

namespace {

// Steps of a halo's radius per device pixel, and of a label's scale: a
// label 140 pixels wide then changes by about a pixel per step.
constexpr double haloSteps = 2;
constexpr double labelSteps = 128;

enum Kind : quint64 { haloKind = 1, labelKind = 2, boldLabelKind = 3, focusedHaloKind = 4 };

quint64 packed(Kind kind, int node, qint64 step, double ratio)
{
    const auto ratioStep = quint64(std::lround(ratio * 4)) & 0xff;
    return (quint64(kind) << 60) | (ratioStep << 52) | ((quint64(node) & 0xffffff) << 28) | (quint64(step) & 0xfffffff);
}

// `source` resampled into a picture of `pixels` (device pixels, fractional)
// at its top left, as a painter would draw it there.
QImage resampled(const QImage &source, QSizeF pixels, double ratio)
{
    QImage image(int(std::ceil(pixels.width())), int(std::ceil(pixels.height())), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(), pixels), source);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

QPointF NodeSprites::snapped(QPointF p, double ratio)
{
    return {std::round(p.x() * ratio) / ratio, std::round(p.y() * ratio) / ratio};
}

NodeSprites::Sprite NodeSprites::halo(int node, bool focused, QPointF p, double H, double ratio, const Source &source)
{
    // A word moving in depth changes the size of its halo nearly every
    // frame, and each size is a picture to make at the screen's pixels. On a
    // screen of two pixels a point or more a whole device pixel is still a
    // finer step than a point, and the glow shows no difference.
    const double steps = ratio >= 2 ? 1 : haloSteps;
    const qint64 step = std::llround(H * ratio * steps);
    if (step <= 0)
        return {};
    const AgedPictures::Picture &entry = m_sprites.find(packed(focused ? focusedHaloKind : haloKind, node, step, ratio), [&] {
        const QImage *picture = source();
        if (!picture || picture->isNull())
            return AgedPictures::Picture{};
        const double side = 2 * double(step) / steps;
        return AgedPictures::Picture{resampled(*picture, QSizeF(side, side), ratio), QSizeF(side, side) / ratio};
    });
    if (entry.image.isNull())
        return {};
    return {entry.image, snapped(p - QPointF(entry.shown.width(), entry.shown.height()) / 2, ratio)};
}

NodeSprites::Sprite NodeSprites::label(int node, bool bold, double x, double top, double scale, double ratio,
                                       const Source &source)
{
    const qint64 step = std::llround(scale * ratio * labelSteps);
    if (step <= 0)
        return {};
    const AgedPictures::Picture &entry = m_sprites.find(packed(bold ? boldLabelKind : labelKind, node, step, ratio), [&] {
        const QImage *picture = source();
        if (!picture || picture->isNull())
            return AgedPictures::Picture{};
        const QSizeF pixels = QSizeF(picture->size()) * (double(step) / labelSteps);
        return AgedPictures::Picture{resampled(*picture, pixels, ratio), pixels / ratio};
    });
    if (entry.image.isNull())
        return {};
    return {entry.image, snapped(QPointF(x - entry.shown.width() / 2, top), ratio)};
}

} // namespace vellora
