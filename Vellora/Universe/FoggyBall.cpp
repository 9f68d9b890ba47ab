#include "Universe/FoggyBall.h"

#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"
#include "Support/Painting/Blur.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <array>
#include <cmath>
#include <functional>

namespace vellora {

using halvero::BallColor;

namespace {

constexpr double s = FoggyBall::ballSize;

QColor rgba(const BallColor &c, double alpha)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(alpha));
}

// One picture drawn at the painter's pixel ratio, placed by its centre.
struct Sprite {
    QImage image;
    void draw(QPainter &painter, QPointF center) const
    {
        const double ratio = image.devicePixelRatio();
        QPointF at(center.x() - image.width() / ratio / 2, center.y() - image.height() / ratio / 2);
        // Whole device pixels, rounded here: the painter rounds half a pixel
        // by its sign, so the same sprite in a band of the frame drawn
        // shifted by whole rows would land a pixel off.
        if (painter.transform().type() <= QTransform::TxTranslate)
            at = QPointF(std::floor(at.x() * ratio + 0.5) / ratio, std::floor(at.y() * ratio + 0.5) / ratio);
        painter.drawImage(at, image);
    }
};

Sprite blurredEllipse(const BallColor &fog, double alpha, QSizeF size, double radius, double ratio)
{
    const double pad = 3 * radius;
    QImage image(int(std::ceil((size.width() + 2 * pad) * ratio)), int(std::ceil((size.height() + 2 * pad) * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgba(fog, alpha));
        painter.drawEllipse(QRectF(QPointF(image.width() / 2.0, image.height() / 2.0)
                                       - QPointF(size.width() * ratio / 2, size.height() * ratio / 2),
                                   size * ratio));
    }
    QImage blurred = gaussianBlur(image, radius * ratio);
    blurred.setDevicePixelRatio(ratio);
    return {blurred};
}

Sprite gradientCircle(double radius, double ratio, const std::function<void(QRadialGradient &)> &stops,
                      double inner = 0)
{
    const int side = int(std::ceil(2 * radius * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(side / 2.0, side / 2.0);
        QRadialGradient gradient(centre, radius * ratio, centre, inner * ratio);
        stops(gradient);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius * ratio, radius * ratio);
    }
    image.setDevicePixelRatio(ratio);
    return {image};
}

struct Sprites {
    QString key;
    Sprite halo;
    // At one pixel a point on any screen: see drawWisps().
    std::array<Sprite, 3> wisps;
    Sprite mist;
    Sprite veil[2]; // plain, misty
};

const Sprites &sprites(const BallColor &fog, double ratio)
{
    // The page shows one ball colour at a time; keep the last set only.
    static Sprites cache;
    const QString key = fog.hex() + u'@' + QString::number(ratio);
    if (cache.key == key)
        return cache;
    cache.key = key;
    cache.halo = gradientCircle(
        1.9 * s, ratio,
        [&](QRadialGradient &g) {
            g.setColorAt(0, rgba(fog, 0.32));
            g.setColorAt(0.5, rgba(fog, 0.1));
            g.setColorAt(1, rgba(fog, 0));
        },
        0.3 * s);
    for (int i = 0; i < 3; ++i)
        cache.wisps[size_t(i)] = blurredEllipse(fog, 0.11, QSizeF((2.2 + 0.4 * i) * s, 0.8 * s), 16, 1);
    cache.mist = blurredEllipse(fog, 0.2, QSizeF(1.3 * s, 0.3 * s), 7, ratio);
    for (int misty = 0; misty < 2; ++misty)
        cache.veil[misty] = gradientCircle(0.52 * s, ratio, [&](QRadialGradient &g) {
            g.setColorAt(0, rgba(fog, 0));
            g.setColorAt(0.5, rgba(fog, 0));
            g.setColorAt(1, rgba(fog, misty ? 0.38 : 0.1));
        });
    return cache;
}

// Where a wisp is drawn: centred on the ball's orbit at its angle, turned.
QTransform wispPlace(QPointF center, int i, double t)
{
    const double A = 2.1 * i + (0.13 + 0.05 * i) * t;
    QTransform place;
    place.translate(center.x() + 0.35 * s * std::cos(A), center.y() + 0.18 * s * std::sin(A));
    place.rotate(0.25 * std::sin(A) * 180 / M_PI);
    return place;
}

// The three wisps, each turned. They are soft through and through: on a
// finer screen than one pixel a point they are turned together at one pixel
// a point and that picture is enlarged once, a plain enlargement costing
// far less per device pixel than turning each of them there.
void drawWisps(QPainter &painter, const Sprites &fogSprites, QPointF center, double t)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const auto drawEach = [&](QPainter &onto, QPointF at) {
        for (int i = 0; i < 3; ++i) {
            onto.save();
            onto.setTransform(wispPlace(at, i, t), true);
            fogSprites.wisps[size_t(i)].draw(onto, {});
            onto.restore();
        }
    };
    if (ratio <= 1 || painter.transform().type() > QTransform::TxScale) {
        drawEach(painter, center);
        return;
    }
    QRectF reach;
    for (int i = 0; i < 3; ++i) {
        const QImage &wisp = fogSprites.wisps[size_t(i)].image;
        reach |= wispPlace(center, i, t).mapRect(QRectF(QPointF(-wisp.width() / 2.0, -wisp.height() / 2.0),
                                                        QSizeF(wisp.size())));
    }
    // Whole points, with a clear one around: the enlargement lands on whole
    // device pixels and its edges sample clear ones.
    const QRect whole = reach.toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage together(whole.size(), QImage::Format_ARGB32_Premultiplied);
    if (together.isNull())
        return;
    together.fill(Qt::transparent);
    {
        QPainter soft(&together);
        soft.setRenderHint(QPainter::SmoothPixmapTransform);
        drawEach(soft, center - QPointF(whole.topLeft()));
    }
    painter.drawImage(QRectF(whole), together);
}

} // namespace

void FoggyBall::prepare(double ratio) const
{
    sprites(fog(), std::max(1.0, ratio));
}

void FoggyBall::paint(QPainter &painter, QPointF center) const
{
    const double ratio = std::max(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const Sprites &fogSprites = sprites(fog(), ratio);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (misty) {
        fogSprites.halo.draw(painter, center);
        // The wisps fade out inside their pictures: antialiasing a turned
        // picture's edges changes no pixel but costs Qt's slow coverage path.
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawWisps(painter, fogSprites, center, t);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    BallSphere sphere;
    sphere.size = s;
    sphere.color = color;
    sphere.shadowScale = 0.3;
    sphere.paint(painter, center);
    FaceView face;
    face.mood = BallMood::idle;
    face.gaze = gaze;
    face.openness = 1;
    face.size = s;
    face.ink = faceInk(color, false);
    face.paint(painter, center);
    fogSprites.veil[misty ? 1 : 0].draw(painter, center);
    if (misty)
        fogSprites.mist.draw(
            painter, center + QPointF(0.35 * s * std::sin(0.21 * t), 0.18 * s + 0.08 * s * std::cos(0.273 * t)));
    painter.restore();
}

} // namespace vellora
