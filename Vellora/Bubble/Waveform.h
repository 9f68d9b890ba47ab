#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

namespace vellora {

// The listening card's level meter: one thin bar per loudness value, oldest
// on the left, 2 points tall at silence and 16 at full level.
class Waveform : public QWidget {
    Q_OBJECT
public:
    static constexpr double barWidth = 2;
    static constexpr double gap = 2;
    static constexpr double meterHeight = 16;

    explicit Waveform(QWidget *parent = nullptr);
    void setLevels(const QList<float> &levels);
    // The height of a bar at a level of 0...1.
    static double barHeight(double level);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<float> m_from;
    QList<float> m_to;
    double m_progress = 1;
    QVariantAnimation m_animation;
};

} // namespace vellora
