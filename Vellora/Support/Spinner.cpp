#include "Support/Spinner.h"

#include "Support/Appearance.h"

#include <QPainter>

namespace vellora {

Spinner::Spinner(QWidget *parent) : Spinner(Style{}, parent) {}

Spinner::Spinner(const Style &style, QWidget *parent)
    : QWidget(parent), m_style(style), m_angle(style.startDegrees % 360)
{
    setFixedSize(style.side, style.side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame.setInterval(style.frameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] {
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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.colour.color(this), m_style.lineWidth, Qt::SolidLine, Qt::RoundCap));
    const double inset = m_style.inset;
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

} // namespace vellora
