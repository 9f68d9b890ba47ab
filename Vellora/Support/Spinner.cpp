/*
 * A timer advances the angle and asks for a repaint, which draws the ring at that angle. Showing
 * starts the timer and hiding stops it; the angle is kept, so the ring resumes where it stood.
 */
#include "Support/Spinner.h"

#include "Support/Appearance.h"

#include <QPainter>

#include <cmath>

namespace vellora {

Spinner::Spinner(QWidget *parent) : Spinner(Style{}, parent) {}

Spinner::Spinner(const Style &style, QWidget *parent)
    : QWidget(parent), m_style(style), m_angle(style.startDegrees % 360)
{
    setFixedSize(style.side, style.side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame.setInterval(style.frameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] {
        // The timer keeps ticking here, so turning resumes by itself once motion is allowed again.
        // With the default step of 30 degrees, 330 wraps to 0.
        if (Motion::reduced())
            return;
        m_angle = (m_angle + m_style.stepDegrees) % 360;
        update();
    });
}

void Spinner::setColour(const DynamicColor &colour)
{
    if (colour.light == m_style.colour.light && colour.dark == m_style.colour.dark)
        return;
    m_style.colour = colour;
    update();
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_frame.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frame.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRing(painter, rect(), m_style.inset, m_style.lineWidth, m_style.colour.color(this), m_angle);
}

void Spinner::paintRing(QPainter &painter, const QRectF &square, double inset, double lineWidth, const QColor &colour,
                        double angle)
{
    // The painter may belong to another view's picture, so its pen, brush and hints are put back
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, hence the minus sign: 270
    // becomes -4320, twelve o'clock. The positive span trails behind the head.
    painter.drawArc(square.adjusted(inset, inset, -inset, -inset), int(std::lround(-angle * 16)), 270 * 16);
    painter.restore();
}

} // namespace vellora
