#include "BallSphere.h"

#include "Support/Painting/RoundRaster.h"
#include "Support/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace vellora {

QColor qColor(const BallColor &c, double alpha)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(alpha));
}

QColor faceInk(const BallColor &color, bool alert)
{
    if (!alert && color.wantsDarkFace())
        return QColor::fromRgbF(31 / 255.f, 35 / 255.f, 51 / 255.f, 0.9f);
    return Theme::face();
}

BallSphere::Shadow BallSphere::nearShadow() const
{
    const double k = std::clamp(size / 56, 0.4, 1.2);
    return {0.22 * shadowScale, 4 * k, 2 * k};
}

BallSphere::Shadow BallSphere::farShadow() const
{
    const double k = std::clamp(size / 56, 0.4, 1.2);
    return {0.10 * shadowScale, 12 * k * shadowScale, 6 * k * shadowScale};
}

void BallSphere::paint(QPainter &p, QPointF center) const
{
    // Small balls keep Qt's drawing; a balloon that fills the screen is filled
    // row by row, which is many times cheaper at that size.
    if (const std::optional<RoundRaster> raster = RoundRaster::of(p); raster && size * raster->scale() >= 192) {
        paintLarge(*raster, center);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = size / 2;

    // A blurred disc is drawn as a radial fade across the blur's width.
    for (const Shadow &shadow : {farShadow(), nearShadow()}) {
        if (shadow.opacity <= 0)
            continue;
        const QPointF c = center + QPointF(0, shadow.offset);
        const double outer = radius + shadow.radius;
        QRadialGradient fade(c, outer);
        const double inner = std::max(0.0, (radius - shadow.radius) / outer);
        fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(shadow.opacity)));
        fade.setColorAt(inner, QColor::fromRgbF(0, 0, 0, float(shadow.opacity)));
        fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        p.setBrush(fade);
        // The opaque body hides the shadow's middle: fill only the ring that
        // can show, which keeps a screen-sized sphere cheap to draw.
        const double hidden = radius - shadow.offset - 1;
        if (hidden > 8) {
            QPainterPath ring;
            ring.addEllipse(c, outer, outer);
            ring.addEllipse(c, hidden, hidden);
            p.drawPath(ring);
        } else {
            p.drawEllipse(c, outer, outer);
        }
    }

    const QRectF disc(center.x() - radius, center.y() - radius, size, size);
    QLinearGradient body(disc.topLeft(), disc.bottomLeft());
    body.setColorAt(0, topColor());
    body.setColorAt(1, bottomColor());
    p.setBrush(body);
    p.drawEllipse(disc);

    p.setBrush(highlightColor());
    p.drawEllipse(highlightCenter(center), size * 0.25, size * 0.08);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(outlineColor(), 0.5));
    p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
    p.restore();
}

QColor BallSphere::topColor() const
{
    return alarm ? Theme::alarmTop() : qColor(color.mix(BallColor::white(), 0.08));
}

QColor BallSphere::bottomColor() const
{
    return alarm ? Theme::alarmBottom() : qColor(color.mix(BallColor::black(), 0.2));
}

QColor BallSphere::highlightColor() { return QColor::fromRgbF(1, 1, 1, 0.10f); }

QColor BallSphere::outlineColor() { return QColor::fromRgbF(0, 0, 0, 0.18f); }

QPointF BallSphere::highlightCenter(QPointF center) const { return {center.x(), center.y() - size * 0.33}; }

void BallSphere::paintLarge(const RoundRaster &raster, QPointF center) const
{
    const double radius = size / 2;
    // The same fades as the painter's radial gradients: full up to the blur's
    // inner edge, none at its outer edge.
    auto fade = [&](const Shadow &shadow) {
        const double outer = radius + shadow.radius;
        return RoundRaster::Shadow{center + QPointF(0, shadow.offset), outer,
                                   std::max(0.0, (radius - shadow.radius) / outer), shadow.opacity};
    };
    raster.fillSphere(center, radius, fade(farShadow()), fade(nearShadow()), topColor(), bottomColor(), 0.5,
                      outlineColor());
    raster.fillEllipse(highlightCenter(center), size * 0.25, size * 0.08, highlightColor());
}

} // namespace vellora
