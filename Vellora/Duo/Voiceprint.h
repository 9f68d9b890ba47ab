#pragma once

#include "Duo/Neon.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>


namespace vellora {

// A strip of bars mirroring the recent microphone levels around its middle:
// the newest level in the middle, older ones outward. Stateless: each frame
// follows from the levels and the time it is given.
class Voiceprint : public QWidget {
    Q_OBJECT

public:
    explicit Voiceprint(int bars = 56, double height = 72, QWidget *parent = nullptr);

    void setLevels(const QList<float> &levels);
    void setActive(bool active);
    void setTime(double t);
    // The whole strip's opacity (dimmed while nothing is recorded).
    void setOpacity(double opacity);

    // Bar heights in points for a frame at t (seconds since 2001-01-01 UTC).
    static QList<double> heights(const QList<float> &levels, bool active, int bars, double height, double t);
    static double stripWidth(int bars) { return bars > 0 ? 3.0 * bars + 3.0 * (bars - 1) : 0; }

    QSize sizeHint() const override;

    // What lies beneath, drawn into each frame so the widget can be opaque
    // and nothing under it is painted again; none by default.
    void setBackdrop(Neon::Backdrop backdrop);
    // Draws the next frame ahead of its paint event (see Neon::Frame).
    void prepareFrame();
    void forgetFrame() { m_frame.forget(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBars(QPainter &painter);

    QList<float> m_levels;
    bool m_active = false;
    int m_bars;
    double m_height;
    double m_t = 0;
    double m_opacity = 1;
    // Marks the whole strip for the next frame.
    void moved();

    Neon::Frame m_frame;
    Neon::Backdrop m_backdrop;
    bool m_moved = false;
    // A bar and its glow per height in device pixels, for the colours and
    // pixel ratio in m_spritesKey.
    struct Sprites {
        QImage bar;
        // The glow without its clear margins, and where it starts in the
        // margined square it was drawn in.
        QImage glow;
        QPointF glowOffset;
    };
    QString m_spritesKey;
    QHash<int, Sprites> m_sprites;
};

} // namespace vellora
