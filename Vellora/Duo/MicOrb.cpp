#include "Duo/MicOrb.h"

#include "Duo/Neon.h"
#include "Support/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

double fraction(double x)
{
    return x - std::floor(x);
}

// Degrees in [0, 360) of a turn at speed degrees a second; t is large, so
// reduce before converting to anything smaller than a double.
double turn(double speed, double t)
{
    return std::fmod(speed * t, 360.0);
}

} // namespace

MicOrb::MicOrb(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(u"开始说话"_s);
    setFixedSize(sizeHint());
}

void MicOrb::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    setAccessibleName(mode == Mode::listening ? u"说完了"_s : u"开始说话"_s);
    update();
}

void MicOrb::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    update();
}

void MicOrb::setOrbSize(double size)
{
    m_size = size;
    setFixedSize(sizeHint());
    update();
}

void MicOrb::setTime(double t)
{
    m_t = t;
    update();
}

double MicOrb::ringSpeed(Mode mode)
{
    switch (mode) {
    case Mode::idle:
        return 30;
    case Mode::starting:
        return 260;
    case Mode::listening:
        return 90;
    }
    return 30;
}

double MicOrb::ripplePhase(int index, double level, double t)
{
    return fraction(index / 3.0 + (0.55 + 0.9 * level) * t);
}

double MicOrb::haloScale(Mode mode, double level, double t)
{
    return mode == Mode::idle ? 1 + 0.04 * std::sin(std::fmod(1.6 * t, 2 * M_PI)) : 1 + 0.25 * level;
}

QSize MicOrb::sizeHint() const
{
    // Room for the ripples, which grow to 2.3 times the ring.
    const int side = int(std::ceil(2.35 * m_size));
    return QSize(side, side);
}

bool MicOrb::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const double radius = 1.9 * m_size / 2;
    return std::hypot(pos.x() + 0.5 - centre.x(), pos.y() + 0.5 - centre.y()) <= radius;
}

void MicOrb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double size = m_size;
    const double L = m_level;
    const double t = m_t;
    auto circle = [&](double diameter) {
        return QRectF(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
    };
    auto scaled = [&](double scale, auto draw) {
        painter.save();
        painter.translate(c);
        painter.scale(scale, scale);
        painter.translate(-c);
        draw();
        painter.restore();
    };
    auto rotated = [&](double degrees, auto draw) {
        painter.save();
        painter.translate(c);
        painter.rotate(degrees);
        painter.translate(-c);
        draw();
        painter.restore();
    };

    // 1. Ripples, a third of a cycle apart, faster and wider when loud.
    if (m_mode == Mode::listening) {
        for (int i = 0; i < 3; ++i) {
            const double f = ripplePhase(i, L, t);
            painter.save();
            painter.setOpacity(0.55 * (1 - f));
            scaled(1 + f * (0.7 + 0.6 * L), [&] {
                painter.setPen(QPen(QBrush(Neon::angular(c)), 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(circle(size));
            });
            painter.restore();
        }
    }

    // 2. Halo.
    scaled(haloScale(m_mode, L, t), [&] {
        QRadialGradient halo(c, 0.85 * size, c);
        const double start = 0.2 / 0.85;
        halo.setColorAt(0, Neon::accent(0.28));
        halo.setColorAt(start, Neon::accent(0.28));
        halo.setColorAt(start + (1 - start) / 2, Neon::cyanMix(0.08));
        halo.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(circle(1.7 * size));
    });

    // 3. Spinning ring, drawn inside its bounds.
    const double ringWidth = m_mode == Mode::idle ? 2 : 3.5;
    rotated(turn(ringSpeed(m_mode), t), [&] {
        painter.setPen(QPen(QBrush(Neon::angular(c)), ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle(size - ringWidth));
    });

    // 4. Starting arc.
    if (m_mode == Mode::starting) {
        rotated(turn(arcSpeed, t), [&] {
            QPainterPath arc;
            const QRectF box = circle(size - 3.5);
            arc.arcMoveTo(box, 0);
            arc.arcTo(box, 0, -0.28 * 360);
            QPainterPathStroker stroker;
            stroker.setWidth(3.5);
            stroker.setCapStyle(Qt::RoundCap);
            Neon::paintShadow(painter, stroker.createStroke(arc), Neon::cyanMix(0.6), 5);
            painter.setPen(QPen(Neon::accent(), 3.5, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(arc);
        });
    }

    // 5. Core disc.
    const double core = size - 14;
    QPainterPath disc;
    disc.addEllipse(circle(core));
    Neon::paintShadow(painter, disc, QColor(0, 0, 0, int(255 * 0.08)), 6, QPointF(0, 2));
    painter.setPen(Qt::NoPen);
    painter.fillPath(disc, Theme::surface().color());
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle(core - 1));

    // 6. Icon.
    const bool listening = m_mode == Mode::listening;
    const double side = (listening ? 0.22 : 0.27) * size;
    const double iconScale = listening ? 1 + 0.15 * L : 1;
    scaled(iconScale, [&] {
        const QRectF box(c.x() - side / 2, c.y() - side / 2, side, side);
        QPainterPath glow;
        glow.addEllipse(box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2));
        Neon::paintShadow(painter, glow, Neon::cyanMix(0.4), 6);
        Neon::paintSymbol(painter, box, listening ? u"stop.fill"_s : u"mic.fill"_s, Neon::gradient(box));
    });

    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 18));
        painter.drawEllipse(circle(core));
    }
}

} // namespace vellora
