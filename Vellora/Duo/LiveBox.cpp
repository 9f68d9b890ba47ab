/*
 * Paints a rounded box whose border and opacity follow two independent flags, each setter
 * scheduling a repaint.
 */
#include "Duo/LiveBox.h"

#include "Duo/Neon.h"
#include "Support/ContinuousCorners.h"
#include "Support/Theme.h"

#include <QPainter>

namespace vellora {

LiveBox::LiveBox(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(96);
}

void LiveBox::setListening(bool listening)
{
    m_listening = listening;
    update();
}

void LiveBox::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    update();
}

void LiveBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dimmed)
        painter.setOpacity(0.5);
    const QRectF box = QRectF(rect());
    painter.fillPath(continuousRoundedRect(box, 12), Theme::raised().color());
    // Half a pixel in, the 1-wide border stays inside the widget, and its radius shrinks from 12
    // to 11.5 to match.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_listening) {
        // Multiplied, so that dimming still counts: 0.5 × 0.55 gives 0.275.
        painter.setOpacity(painter.opacity() * 0.55);
        painter.setPen(QPen(QBrush(Neon::gradient(box)), 1));
    } else {
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(inner, 11.5));
}

} // namespace vellora
