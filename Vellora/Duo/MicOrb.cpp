#include "Duo/MicOrb.h"

#include "Duo/Neon.h"
#include "Support/Theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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
    repaintMoved();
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
    repaintMoved();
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

QRect MicOrb::paintedRect() const
{
    const double size = m_size;
    // The core's shadow and the starting arc's glow stay inside this.
    double reach = (size + 24) / 2;
    reach = std::max(reach, 0.85 * size * haloScale(m_mode, m_level, m_t));
    if (m_mode == Mode::listening) {
        for (int i = 0; i < 3; ++i) {
            const double grown = 1 + ripplePhase(i, m_level, m_t) * (0.7 + 0.6 * m_level);
            reach = std::max(reach, (size + 1.5) * grown / 2);
        }
    }
    // Antialiasing reaches past the pen.
    reach += 2;
    const QPointF c = QRectF(rect()).center();
    return QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach).toAlignedRect() & rect();
}

void MicOrb::repaintMoved()
{
    // Most of the square stays empty while the take is quiet; repainting
    // it would also repaint the status line that lies over its lower edge.
    const QRect moved = paintedRect() | m_painted;
    m_moved |= moved;
    update(moved);
}

void MicOrb::prepareFrame()
{
    if (!m_moved.isEmpty() && isVisible())
        m_frame.prepare(*this, m_moved, [this](QPainter &painter) { paintOrb(painter); }, m_backdrop);
}

void MicOrb::setBackdrop(Neon::Backdrop backdrop)
{
    m_backdrop = std::move(backdrop);
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    update();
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

void MicOrb::paintEvent(QPaintEvent *event)
{
    m_frame.paint(*this, event->region(), [this](QPainter &painter) { paintOrb(painter); }, m_backdrop);
    m_moved = QRect();
    // What is on screen now: this frame's square, and what an earlier frame
    // left outside a partial repaint.
    const QRect drawn = paintedRect();
    m_painted = QRegion(m_painted).subtracted(event->region()).isEmpty() ? drawn : (m_painted | drawn);
}

void MicOrb::paintOrb(QPainter &painter)
{
    const QPointF c = QRectF(rect()).center();
    const double size = m_size;
    const double L = m_level;
    const double t = m_t;
    const double ratio = Neon::ratioOf(painter);
    const QColor accent = Neon::accent();
    const QColor cyan = Neon::cyanMix();
    const QColor violet = Neon::violetMix();
    // The layers with blurred or filled areas are still pictures, drawn once
    // per size and colours, that only move from frame to frame. Rings and
    // the soft halo are drawn afresh: a ring touches only its own pixels,
    // where turning or growing a picture resamples its whole square.
    const QString colours = u"%1:%2:%3"_s.arg(accent.rgba(), 0, 16).arg(cyan.rgba(), 0, 16).arg(violet.rgba(), 0, 16);
    auto circle = [](const QPointF &centre, double diameter) {
        return QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    };

    // 1. Ripples, a third of a cycle apart, faster and wider when loud.
    if (m_mode == Mode::listening) {
        for (int i = 0; i < 3; ++i) {
            const double f = ripplePhase(i, L, t);
            const double grown = 1 + f * (0.7 + 0.6 * L);
            Neon::strokeRing(painter, c, size * grown, 1.5 * grown, 0, 0.55 * (1 - f));
        }
    }

    // 2. Halo.
    const double halo = haloScale(m_mode, L, t);
    const double start = 0.2 / 0.85;
    const QGradientStops stops{{0, Neon::accent(0.28)},
                               {start, Neon::accent(0.28)},
                               {start + (1 - start) / 2, Neon::cyanMix(0.08)},
                               {1, Qt::transparent}};
    // The core disc below is opaque: the halo's middle, a quarter of its
    // pixels, would be painted over at once. Its edge's antialiasing stays
    // under the disc too.
    Neon::fillRadial(painter, c, 0.85 * size * halo, (size - 14 - 4) / 2, stops);

    // 3. Spinning ring.
    const double ringWidth = m_mode == Mode::idle ? 2 : 3.5;
    Neon::strokeRing(painter, c, size - ringWidth, ringWidth, turn(ringSpeed(m_mode), t));

    // 4. Starting arc, with its glow.
    if (m_mode == Mode::starting) {
        const double arcSide = size + 24;
        const QImage arc = Neon::sprite(u"orb-arc:"_s + colours, QSizeF(arcSide, arcSide), ratio, [&](QPainter &p) {
            const QPointF o(arcSide / 2, arcSide / 2);
            QPainterPath path;
            const QRectF box = circle(o, size - 3.5);
            path.arcMoveTo(box, 0);
            path.arcTo(box, 0, -0.28 * 360);
            QPainterPathStroker stroker;
            stroker.setWidth(3.5);
            stroker.setCapStyle(Qt::RoundCap);
            Neon::paintShadow(p, stroker.createStroke(path), Neon::cyanMix(0.6), 5);
            p.setPen(QPen(Neon::accent(), 3.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        });
        Neon::drawSprite(painter, arc, c, 1, turn(arcSpeed, t));
    }

    // 5. Core disc.
    const double core = size - 14;
    const QColor surface = Theme::surface().color();
    const QColor border = Theme::cardBorder().color();
    const double coreSide = core + 32;
    const QImage disc = Neon::sprite(u"orb-core:%1:%2"_s.arg(surface.rgba(), 0, 16).arg(border.rgba(), 0, 16),
                                     QSizeF(coreSide, coreSide), ratio, [&](QPainter &p) {
                                         const QPointF o(coreSide / 2, coreSide / 2);
                                         QPainterPath shape;
                                         shape.addEllipse(circle(o, core));
                                         Neon::paintShadow(p, shape, QColor(0, 0, 0, int(255 * 0.08)), 6, QPointF(0, 2));
                                         p.setPen(Qt::NoPen);
                                         p.fillPath(shape, surface);
                                         p.setPen(QPen(border, 1));
                                         p.setBrush(Qt::NoBrush);
                                         p.drawEllipse(circle(o, core - 1));
                                     });
    Neon::drawSprite(painter, disc, c);

    // 6. Icon.
    const bool listening = m_mode == Mode::listening;
    const double side = (listening ? 0.22 : 0.27) * size;
    const double iconScale = listening ? 1 + 0.15 * L : 1;
    const QString name = listening ? u"stop.fill"_s : u"mic.fill"_s;
    const double iconSide = side + 40;
    const QImage icon = Neon::sprite(u"orb-icon:"_s + name + u':' + colours, QSizeF(iconSide, iconSide), ratio,
                                     [&](QPainter &p) {
                                         const QPointF o(iconSide / 2, iconSide / 2);
                                         const QRectF box(o.x() - side / 2, o.y() - side / 2, side, side);
                                         QPainterPath glow;
                                         glow.addEllipse(box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2));
                                         Neon::paintShadow(p, glow, Neon::cyanMix(0.4), 6);
                                         Neon::paintSymbol(p, box, name, Neon::gradient(box));
                                     });
    Neon::drawSprite(painter, icon, c, iconScale);

    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 18));
        painter.drawEllipse(circle(c, core));
    }
}

} // namespace vellora
