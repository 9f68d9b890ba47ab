#pragma once

#include <QWidget>

#include <functional>

namespace vellora {

// The seek bar of a recording row. A press or drag reports where the pointer
// is as a fraction of the width, beyond either end too: the player clamps.
class Scrubber : public QWidget {
    Q_OBJECT

public:
    static constexpr double barHeight = 12;
    static constexpr double trackHeight = 4;

    explicit Scrubber(std::function<void(double)> onSeek, QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);

    // The fraction reported for a pointer at x in a bar of this width.
    static double fraction(double x, double width);
    // What assistive technology reads: "42%".
    static QString valueText(double progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    std::function<void(double)> m_onSeek;
    double m_progress = 0;
};

} // namespace vellora
