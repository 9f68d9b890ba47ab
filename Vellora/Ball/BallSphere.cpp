#include "BallSphere.h"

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
    body.setColorAt(0, alarm ? Theme::alarmTop() : qColor(color.mix(BallColor::white(), 0.08)));
    body.setColorAt(1, alarm ? Theme::alarmBottom() : qColor(color.mix(BallColor::black(), 0.2)));
    p.setBrush(body);
    p.drawEllipse(disc);

    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.10f));
    p.drawEllipse(QPointF(center.x(), center.y() - size * 0.33), size * 0.25, size * 0.08);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.18f), 0.5));
    p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
    p.restore();
}

} // namespace vellora
