/*
 * Draws a blinking caret from a time passed in, either as a widget or through the static paint()
 * into another painter.
 */
#include "Duo/BlinkingCursor.h"

#include "Duo/Neon.h"

#include <QPainter>

#include <cmath>

namespace vellora {

BlinkingCursor::BlinkingCursor(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(2, 16);
}

void BlinkingCursor::setTime(double t)
{
    // Repaints only when the blink switches, not on every frame.
    const bool changed = opacity(t) != opacity(m_t);
    m_t = t;
    if (changed)
        update();
}

double BlinkingCursor::opacity(double t)
{
    // Changes every half second: 0.3 s is opaque, 0.7 s is faint.
    return std::fmod(std::floor(2 * t), 2.0) == 0 ? 1.0 : 0.15;
}

void BlinkingCursor::paint(QPainter &painter, const QPointF &topLeft, double t)
{
    painter.save();
    // Multiplied, so a caller's fade still applies.
    painter.setOpacity(painter.opacity() * opacity(t));
    painter.fillRect(QRectF(topLeft, QSizeF(2, 16)), Neon::cyanMix());
    painter.restore();
}

void BlinkingCursor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_t);
}

} // namespace vellora
