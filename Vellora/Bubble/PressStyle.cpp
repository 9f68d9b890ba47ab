/*
 * Turns a button's pressed and released signals into a scale that the button's own paint code
 * applies. Each change of the scale asks the button to repaint.
 */
#include "Bubble/PressStyle.h"

#include "Support/Appearance.h"

namespace vellora {

PressStyle::PressStyle(QAbstractButton *button) : QObject(button), m_button(button)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(bubbleEasing());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        m_button->update();
    });
    // Starts from the current scale, so a release halfway through the press turns back without a
    // jump. Reduced motion skips the animation.
    auto go = [this](double target) {
        m_animation.stop();
        if (Motion::reduced()) {
            m_scale = target;
            m_button->update();
            return;
        }
        m_animation.setStartValue(m_scale);
        m_animation.setEndValue(target);
        m_animation.start();
    };
    connect(button, &QAbstractButton::pressed, this, [go] { go(pressedScale); });
    connect(button, &QAbstractButton::released, this, [go] { go(1.0); });
}

void PressStyle::apply(QPainter &painter, const QRectF &rect) const
{
    if (m_scale == 1)
        return;
    // Moving the centre to the origin before scaling keeps it fixed.
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
}

} // namespace vellora
