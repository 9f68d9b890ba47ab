/*
 * Draws a snapshot at an opacity that one animation, started on construction, takes from 1 to 0;
 * placing and showing the widget is left to its creator.
 */
#include "Duo/FadeOut.h"

#include "Support/Easing.h"

#include <QPainter>

namespace vellora {

FadeOut::FadeOut(const QPixmap &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setStartValue(1.0);
    m_animation.setEndValue(0.0);
    m_animation.setDuration(350);
    m_animation.setEasingCurve(bubbleEasing());
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Deferred, because the animation still emitting finished is a member of this widget.
    QObject::connect(&m_animation, &QVariantAnimation::finished, this, [this] { deleteLater(); });
    m_animation.start();
}

void FadeOut::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_animation.currentValue().toDouble());
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace vellora
