#pragma once

#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace vellora {

// The overlay's content: the balloon while it inflates, the burst effect
// afterwards. Every frame is posed from the model at the moment it is drawn,
// on a timer at the screen's refresh rate that runs only while shown.
class BalloonEggView : public QWidget {
    Q_OBJECT
public:
    BalloonEggView(BalloonEggModel &model, double base, std::function<double()> clock, QWidget *parent = nullptr);
    ~BalloonEggView() override;

    // Whether a press at this point (origin top-left, y down) is the
    // balloon's; the rest of the overlay lets presses through.
    std::function<bool(QPointF)> accepts = [](QPointF) { return false; };
    bool holdingBalloon() const { return m_holdingBalloon; }

    // Draws the frame of this moment of the view's clock.
    void paintFrame(QPainter &painter, double now);
    // Clears `frame` and draws the frame of this moment into it, as the view
    // does before it shows each frame.
    void renderFrame(QImage &frame, double now);

    // The puff's scale this many seconds after a puff: up to 1.07 and a
    // springy settle back to 1.
    static double puffScale(double since);
    // Makes the view of an effect for the model's current burst.
    static std::unique_ptr<BurstEffect> makeEffect(const BalloonEggModel &model, QSizeF size, double pixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Where the balloon is drawn at a moment: its centre, the puff's squash
    // and its diameter, in the view's coordinates.
    struct BalloonPose {
        QPointF center;
        double sx;
        double sy;
        double diameter;
    };
    BalloonPose balloonPose(double now) const;
    // The effect of the current burst, made when the burst changed.
    BurstEffect *currentEffect();
    void paintBalloon(QPainter &painter, double now);

    BalloonEggModel &m_model;
    double m_base;
    std::function<double()> m_clock;
    bool m_holdingBalloon = false;
    double m_puffAt = -1e9;
    QTimer *m_frames;
    std::unique_ptr<BurstEffect> m_effect;
    bool m_effectStale = true;
    QImage m_frame;
};

} // namespace vellora
