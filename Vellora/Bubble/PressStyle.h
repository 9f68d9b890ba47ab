#pragma once

#include "Support/Easing.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVariantAnimation>

namespace vellora {

// The press effect of the bubble's buttons and of other small tiles: the
// button shrinks to 97 % about its centre while held, eased over 0.12 s.
class PressStyle : public QObject {
    Q_OBJECT
public:
    static constexpr double pressedScale = 0.97;
    static constexpr int durationMs = 120;

    explicit PressStyle(QAbstractButton *button);
    double scale() const { return m_scale; }
    // Scales the painter about the rectangle's centre.
    void apply(QPainter &painter, const QRectF &rect) const;

private:
    QAbstractButton *m_button;
    QVariantAnimation m_animation;
    double m_scale = 1;
};

} // namespace vellora
