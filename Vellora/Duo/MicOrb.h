#pragma once

#include "Duo/Neon.h"

#include <QAbstractButton>
#include <QImage>


namespace vellora {

// The writer's large microphone button: a halo that breathes, a spinning
// gradient ring, a starting arc and ripples while listening. Every frame is
// computed from the time it is given and its inputs; it keeps no state.
class MicOrb : public QAbstractButton {
    Q_OBJECT

public:
    enum class Mode { idle, starting, listening };

    explicit MicOrb(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    double level() const { return m_level; }
    void setLevel(double level);
    // Diameter of the ring; clicks land in a circle of 1.9 times it.
    double orbSize() const { return m_size; }
    void setOrbSize(double size);
    // Seconds since 2001-01-01 UTC of the frame to draw.
    void setTime(double t);

    // The ring's turn in degrees a second.
    static double ringSpeed(Mode mode);
    static constexpr double arcSpeed = 420;
    // Where ripple i (0, 1, 2) is in its cycle, 0 to 1.
    static double ripplePhase(int index, double level, double t);
    static double haloScale(Mode mode, double level, double t);
    // The square, in the widget, that the frame at the current inputs
    // paints: the ripples and halo reach far only when the take is loud.
    QRect paintedRect() const;

    QSize sizeHint() const override;
    bool hitButton(const QPoint &pos) const override;

    // What lies beneath, drawn into each frame so the widget can be opaque
    // and nothing under it is painted again; none by default.
    void setBackdrop(Neon::Backdrop backdrop);
    // Draws the part of the next frame that moved (see Neon::Frame).
    void prepareFrame();
    void forgetFrame() { m_frame.forget(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintOrb(QPainter &painter);
    // Marks the pixels of the last frame and of the next one for repainting.
    void repaintMoved();

    Mode m_mode = Mode::idle;
    double m_level = 0;
    double m_size = 116;
    double m_t = 0;
    Neon::Frame m_frame;
    Neon::Backdrop m_backdrop;
    // What the last frame asked to be repainted; the next one clears it.
    QRect m_painted;
    // What moved since the last paint.
    QRect m_moved;
};

} // namespace vellora
