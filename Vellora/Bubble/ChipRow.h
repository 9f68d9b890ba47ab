#pragma once

#include "Assistant/AssistantModel.h"
#include "Bubble/PressStyle.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

namespace vellora {

// One answer chip made from a bubble action: an optional colour dot, the
// title and an optional small note; its look follows the action's style.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double height = 28;
    static constexpr double padding = 12;
    static constexpr double spacing = 6;
    static constexpr double dotSize = 8;
    static constexpr double radius = 8;

    explicit ChipButton(BubbleAction action, QWidget *parent = nullptr);
    const BubbleAction &action() const { return m_action; }
    static constexpr int hoverMs = 120;

    bool hover() const { return m_hover; }
    // 0 plain ... 1 hovered: the look drawn now, eased towards hover().
    double hoverAmount() const { return m_hoverAmount; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHover(bool hover);

    BubbleAction m_action;
    bool m_hover = false;
    double m_hoverAmount = 0;
    QVariantAnimation m_hoverAnimation;
    PressStyle *m_press;
};

// The actions as chips in their given order, wrapping onto lines 8 points
// apart.
class ChipRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    explicit ChipRow(const QList<BubbleAction> &actions, QWidget *parent = nullptr);
    QList<ChipButton *> chips() const;
};

} // namespace vellora
