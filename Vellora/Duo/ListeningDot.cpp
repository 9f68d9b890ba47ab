/*
 * Paints a small disc with a glow, as opaque as the last level set makes it.
 */
#include "Duo/ListeningDot.h"

#include "Duo/Neon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vellora {

ListeningDot::ListeningDot(QWidget *parent) : QWidget(parent)
{
    setFixedSize(18, 18);
}

void ListeningDot::setLevel(double level)
{
    m_level = level;
    update();
}

void ListeningDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Levels 0, 0.5 and 1 give 0.6, 0.8 and 1; the clamp bounds levels outside that range.
    painter.setOpacity(std::clamp(0.6 + 0.4 * m_level, 0.0, 1.0));
    QPainterPath dot;
    dot.addEllipse(QRectF(5, 5, 8, 8));
    Neon::paintShadow(painter, dot, Neon::violetMix(), 5);
    painter.fillPath(dot, Neon::violetMix());
}

} // namespace vellora
