#pragma once

#include "Ball/BalloonEggModel.h"
#include "Support/TimerSource.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;

namespace vellora {

class BallWindowController;
class BalloonEggView;
class FloatingPanel;
class SettingsStore;

// Turns a long press on the ball into a balloon in a click-through overlay
// over the ball's screen: it swells while the press lasts, deflates after a
// release and bursts into an effect at full size. The ball is hidden while
// the balloon stands in for it.
class BalloonEggController : public QObject {
    Q_OBJECT
public:
    explicit BalloonEggController(BallWindowController &ball, QObject *parent = nullptr);
    // For tests: every delay goes through the timer source and every moment
    // is read from the clock.
    BalloonEggController(BallWindowController &ball, SettingsStore &settings, TimerSource &timers,
                         std::function<double()> clock, QObject *parent = nullptr);
    ~BalloonEggController() override;

    BalloonEggModel &model() { return m_model; }
    FloatingPanel *window() const;
    BalloonEggView *view() const;
    bool holding() const { return m_holding; }

    void beginHold();
    void endHold();
    // Closes everything and returns to idle.
    void end();
    // Shows a chosen moment: a balloon of this progress, or with burstAfter
    // the effect as it looks that many seconds after its burst.
    void debugShow(double progress, std::optional<double> burstAfter, std::optional<BalloonEgg::Effect> effect);

    // Whether a point of the overlay (origin top-left, y down) lies on the
    // balloon's circle.
    bool isOnBalloon(QPointF point) const;

    // When set, every burst plays this effect.
    std::optional<BalloonEgg::Effect> forcedEffect;
    // How a burst's sound is played; tests replace it.
    std::function<void(const QString &)> playSound;

    static constexpr double base = 56;
    static constexpr double tickInterval = 1.0 / 30;
    static constexpr double burstDelay = 0.12;
    static constexpr double fadeInSeconds = 0.8;
    // Sets the model's particles of an effect: pieces, or walkers for zombies.
    static void fillParticles(BalloonEggModel &model, BalloonEgg::Effect effect, std::uint64_t seed);
    // Seconds after the burst until the ball starts to fade back in.
    static double ballReturnDelay(BalloonEgg::Effect effect);

private:
    BalloonEggController(BallWindowController &ball, SettingsStore &settings, TimerSource *timers,
                         std::function<double()> clock, QObject *parent);
    void start();
    void tick();
    void burst();
    void scheduleTick();
    void stopTimer();
    void setBallAlpha(double alpha);
    void updateInputShape();
    double now() const { return m_clock(); }

    BallWindowController &m_ball;
    SettingsStore &m_settings;
    std::unique_ptr<QtTimerSource> m_ownTimers;
    TimerSource &m_timers;
    std::function<double()> m_clock;
    BalloonEggModel m_model;
    QPointer<FloatingPanel> m_window;
    QPointer<BalloonEggView> m_view;
    bool m_holding = false;
    double m_lastPress = -1e9;
    double m_lastTick;
    double m_lastPuff = -1e9;
    TimerSource::Id m_tick = 0;
    TimerSource::Id m_pendingBurst = 0;
    TimerSource::Id m_pendingFade = 0;
    TimerSource::Id m_finishWork = 0;
    QPointer<QPropertyAnimation> m_fade;
    std::optional<BalloonEgg::Effect> m_lastEffect;
};

} // namespace vellora
