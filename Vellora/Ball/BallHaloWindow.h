#pragma once

#include "Assistant/AssistantModel.h"
#include "geometry/BallColor.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace vellora {

class FloatingPanel;
class SettingsStore;
using halvero::BallColor;

// The faint star dust orbiting the ball: 72 particles on a tilted,
// flattened ring that brighten while the ball is hovered or its menu open.
class BallHaloView : public QWidget {
    Q_OBJECT
public:
    struct Dust {
        double r, a0, w, size, alpha, tint;
    };
    // The fixed particle table, the same on every run.
    static const QList<Dust> &dust();

    BallHaloView(AssistantModel &model, SettingsStore &settings, bool live, QWidget *parent = nullptr);

    // Multiplies the drawing's opacity (the ball's own opacity).
    std::function<double()> visibility = [] { return 1.0; };

    // Not animating: halo or effects off, ball hidden, reduced motion or a still picture.
    bool paused() const;
    double energy() const;
    bool boost() const { return m_boost; }

    // Where the dust and its glows can reach in the view: all that changes
    // from one frame to the next while the brightness holds.
    static QRect dustBounds();

    // One frame at time t with brightness energy 0…1, into a square of side `size`.
    void draw(QPainter &painter, double size, double t, double energy) const;

    // A clock the halo may follow while it rests: the face's ticks. At rest
    // the dust then moves on those ticks instead of on a timer of its own,
    // so the idle ball wakes once for both; without beats the halo's own
    // timer keeps it going.
    void beat();

    static constexpr double side = 168;
    static constexpr int liveFrameMs = 1000 / 24;
    static constexpr int restingFrameMs = 1000 / 3;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    const QImage &glowSprite(const BallColor &colour) const;
    void updateTimer();
    void boostChanged();
    double now() const;
    bool lively() const;
    void frame();

    AssistantModel &m_model;
    SettingsStore &m_settings;
    bool m_live;
    bool m_boost = false;
    double m_boostSince = -1e9;
    double m_lastFrame = -1e9;
    double m_paintedVisibility = -1;
    QTimer *m_timer;
    // What the cached layers were drawn for; compared every frame, so kept
    // as numbers rather than text.
    struct LayersKey {
        BallColor colour;
        int energy = -1;
        double size = 0;
        double scale = 0;
        bool operator==(const LayersKey &) const = default;
    };
    mutable QImage m_layers;
    mutable LayersKey m_layersKey;
    mutable QHash<QRgb, QImage> m_glowSprites;
};

// The halo's click-through panel, a child of the ball panel while shown.
class BallHaloWindow : public QObject {
    Q_OBJECT
public:
    BallHaloWindow(AssistantModel &model, SettingsStore &settings, FloatingPanel &ball, QObject *parent = nullptr);
    ~BallHaloWindow() override;

    FloatingPanel &panel() const { return *m_panel; }
    BallHaloView &view() const { return *m_view; }

    // Centres the halo on the ball and makes it the ball's child, above it.
    void attach(FloatingPanel &ball);
    // Leaves the ball and hides.
    void detach();

private:
    std::unique_ptr<FloatingPanel> m_panel;
    BallHaloView *m_view;
    QPointer<FloatingPanel> m_ball;
};

} // namespace vellora
