#pragma once

#include <QAbstractButton>

namespace vellora {

// The small on/off switch of the settings rows: a rounded track, filled with
// the accent while on, and a white knob. It carries no label of its own; the
// row beside it says what it switches.
class SmallSwitch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;
    static constexpr int knobInset = 2;

    explicit SmallSwitch(bool on = false, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {trackWidth, trackHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vellora
