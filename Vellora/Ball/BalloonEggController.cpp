/*
 * Grows a balloon in a full-screen overlay while a press is held, lets it shrink after a pause and
 * bursts it into one of four effects when it is full. The model's phase goes from idle to
 * inflating, then to burst or straight back to idle. While inflating, tick() measures the time
 * passed, changes the progress and schedules itself again. burst() hands over to two timers, one
 * that fades the ball back in and one that calls end(), which drops the overlay and pending timers
 * and restores the ball.
 */
#include "BalloonEggController.h"

#include "Support/MonotonicClock.h"
#include "Ball/BallWindowController.h"
#include "Ball/BalloonEggView.h"
#include "Ball/ConfettiView.h"
#include "Ball/KissView.h"
#include "Platform/FloatingPanel.h"
#include "Platform/SystemSound.h"
#include "Support/SettingsStore.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vellora {

using Effect = BalloonEgg::Effect;
using Phase = BalloonEggModel::Phase;

BalloonEggController::BalloonEggController(BallWindowController &ball, QObject *parent)
    : BalloonEggController(ball, SettingsStore::shared(), nullptr, monotonicNow, parent)
{
}

BalloonEggController::BalloonEggController(BallWindowController &ball, SettingsStore &settings, TimerSource &timers,
                                           std::function<double()> clock, QObject *parent)
    : BalloonEggController(ball, settings, &timers, std::move(clock), parent)
{
}

// A null timers makes the controller own a QtTimerSource. A source passed in must outlive the
// controller, whose destructor still cancels on it.
BalloonEggController::BalloonEggController(BallWindowController &ball, SettingsStore &settings, TimerSource *timers,
                                           std::function<double()> clock, QObject *parent)
    : QObject(parent)
    , m_ball(ball)
    , m_settings(settings)
    , m_ownTimers(timers ? nullptr : std::make_unique<QtTimerSource>())
    , m_timers(timers ? *timers : *m_ownTimers)
    , m_clock(std::move(clock))
    , m_model(m_clock())
    , m_lastTick(m_clock())
{
    playSound = [](const QString &name) { SystemSound::play(name); };
}

BalloonEggController::~BalloonEggController()
{
    for (TimerSource::Id id : {m_tick, m_pendingBurst, m_pendingFade, m_finishWork})
        if (id)
            m_timers.cancel(id);
    if (m_fade)
        m_fade->stop();
    delete m_window.data();
}

BalloonEggView *BalloonEggController::view() const { return m_view; }

FloatingPanel *BalloonEggController::window() const { return m_window; }

double BalloonEggController::ballReturnDelay(Effect effect)
{
    return effect == Effect::zombie ? 4.6 : 1.2;
}

void BalloonEggController::beginHold()
{
    // A press during a burst is dropped, and an idle press starts a balloon only while the ball's
    // panel is visible.
    if (m_model.phase() == Phase::burst)
        return;
    if (m_model.phase() == Phase::idle) {
        if (!m_ball.panel().isVisible())
            return;
        start();
    }
    m_holding = true;
    m_lastPress = now();
    m_lastPuff = m_lastPress;
    m_model.addPuff();
}

void BalloonEggController::endHold()
{
    if (!m_holding)
        return;
    m_holding = false;
    // The pause before deflating counts from the release, not from the press.
    m_lastPress = now();
}

void BalloonEggController::start()
{
    QScreen *screen = m_ball.panel().screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without a compositing manager a translucent full-screen window is
    // drawn opaque and would black out the desktop.
    if (!screen || !FloatingPanel::compositingAvailable())
        return;
    const QRect frame = screen->geometry();

    auto *window = new FloatingPanel(frame.size(), false);
    // Unmanaged, so no window manager frames it or keeps it below panels.
    window->setWindowFlag(Qt::BypassWindowManagerHint, true);
    window->setScreen(screen);
    window->setGeometry(frame);
    auto *view = new BalloonEggView(m_model, base, m_clock, window);
    view->setGeometry(0, 0, frame.width(), frame.height());
    QPointer<BalloonEggController> self(this);
    view->accepts = [self](QPointF point) { return self && self->isOnBalloon(point); };
    m_window = window;
    m_view = view;

    const QRect ball = m_ball.panel().geometry();
    // Moves the ball's centre from desktop to overlay coordinates: a panel 104 wide at x 3000, on
    // a screen that starts at 1920, gives 3000 + 52 - 1920 = 1132.
    m_model.setCenter(QPointF(ball.x() + ball.width() / 2.0 - frame.x(), ball.y() + ball.height() / 2.0 - frame.y()));
    m_model.color = m_settings.ballColor();
    m_model.setProgress(0);
    m_model.onHold = [self](bool pressed) {
        // Without the phase test a late press from the overlay could reach beginHold() in the idle
        // phase and start a new balloon.
        if (!self || self->m_model.phase() != Phase::inflating)
            return;
        if (pressed)
            self->beginHold();
        else
            self->endHold();
    };
    m_model.setPhase(Phase::inflating);
    // Set before the window is shown, so that the full-screen overlay takes input just on the
    // balloon's circle from the start.
    updateInputShape();
    window->orderFront();
    setBallAlpha(0);
    // Otherwise the first tick would count the time since the last balloon as elapsed.
    m_lastTick = now();
    scheduleTick();
}

bool BalloonEggController::isOnBalloon(QPointF point) const
{
    if (m_model.phase() != Phase::inflating || !m_window)
        return false;
    const QSizeF size = m_window->size();
    const QPointF c = m_model.balloonCenter(size);
    return std::hypot(point.x() - c.x(), point.y() - c.y()) <= m_model.balloonDiameter(size, base) / 2;
}

void BalloonEggController::updateInputShape()
{
    if (!m_window)
        return;
    const QSizeF size = m_window->size();
    m_window->setInputCircle(m_model.balloonCenter(size), m_model.balloonDiameter(size, base) / 2);
}

void BalloonEggController::scheduleTick()
{
    m_tick = m_timers.schedule(tickInterval, [this] {
        // The id is spent once the timer fires. It is cleared before tick(), which may store a new
        // one.
        m_tick = 0;
        tick();
    });
}

void BalloonEggController::stopTimer()
{
    if (m_tick)
        m_timers.cancel(m_tick);
    m_tick = 0;
}

void BalloonEggController::tick()
{
    const double t = now();
    double dt = t - m_lastTick;
    m_lastTick = t;
    if (m_model.phase() != Phase::inflating) {
        scheduleTick();
        return;
    }
    // A stalled event loop must not inflate or deflate in one jump.
    dt = std::min(dt, 0.1);
    if (m_holding) {
        const double progress = BalloonEgg::inflate(m_model.progress(), dt);
        m_model.setProgress(progress);
        // Puffs come faster as the balloon fills: every 0.42 at the start, 0.31 at half and 0.20
        // near the end, checked once per tick.
        if (t - m_lastPuff > 0.42 - 0.22 * progress) {
            m_lastPuff = t;
            m_model.addPuff();
        }
        if (progress >= 1) {
            m_holding = false;
            // A new press during the delay can reach full progress again and must not schedule a
            // second burst.
            if (!m_pendingBurst)
                m_pendingBurst = m_timers.schedule(burstDelay, [this] {
                    m_pendingBurst = 0;
                    burst();
                });
        }
    } else if (t - m_lastPress > BalloonEgg::idleBeforeDeflate) {
        const double progress = std::max(m_model.progress() - BalloonEgg::deflatePerSecond * dt, 0.0);
        m_model.setProgress(progress);
        // Returns without rescheduling, since end() has stopped the timer and a new tick would
        // keep running in the idle phase.
        if (progress <= 0) {
            end();
            return;
        }
    }
    // The balloon's centre and diameter follow the progress, so the clickable circle has to be
    // renewed after each change.
    updateInputShape();
    scheduleTick();
}

void BalloonEggController::burst()
{
    if (m_model.phase() != Phase::inflating)
        return;
    stopTimer();
    if (m_window)
        m_model.setCenter(QPointF(m_window->width() / 2.0, m_window->height() / 2.0));
    const Effect effect =
        forcedEffect ? *forcedEffect : BalloonEgg::pick(m_lastEffect, QRandomGenerator::global()->generateDouble());
    m_lastEffect = effect;
    m_model.setEffect(effect);
    // Only the chosen effect's list is set; end() emptied the other one.
    fillParticles(m_model, effect, std::uint64_t(QDateTime::currentMSecsSinceEpoch()));
    // Effect, particles and burst time are set before the phase, so whatever reacts to
    // Phase::burst finds them complete.
    m_model.setBurstAt(now());
    m_model.setPhase(Phase::burst);
    // From here on every click passes through the overlay.
    if (m_window)
        m_window->setTakesInput(false);
    // Indexed by the effect's integer value, so the entries must keep the order of the Effect
    // enum, and a new effect needs its own entry.
    static const char *const sounds[] = {"Pop", "Pop", "Purr", "Basso"};
    if (playSound)
        playSound(QString::fromLatin1(sounds[int(effect)]));
    setBallAlpha(0);

    m_pendingFade = m_timers.schedule(ballReturnDelay(effect), [this] {
        m_pendingFade = 0;
        if (m_fade)
            m_fade->stop();
        m_fade = new QPropertyAnimation(&m_ball.panel(), "windowOpacity", this);
        m_fade->setStartValue(m_ball.panel().windowOpacity());
        m_fade->setEndValue(1.0);
        m_fade->setDuration(int(fadeInSeconds * 1000));
        // The ball takes clicks again from the start of the fade, while its hover menu waits until
        // the opacity is above 0.9.
        m_ball.panel().setTakesInput(true);
        m_fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
    m_finishWork = m_timers.schedule(BalloonEgg::duration(effect), [this] {
        m_finishWork = 0;
        end();
    });
}

void BalloonEggController::fillParticles(BalloonEggModel &model, Effect effect, std::uint64_t seed)
{
    switch (effect) {
    case Effect::confetti:
        // The counts come from the views' own lists, so a new colour or heart needs no change
        // here.
        model.setPieces(BalloonEgg::pieces(90, int(ConfettiView::palette().size()), seed));
        break;
    case Effect::poop:
        model.setPieces(BalloonEgg::pieces(46, 1, seed));
        break;
    case Effect::kiss:
        model.setPieces(BalloonEgg::pieces(26, int(KissView::hearts().size()), seed));
        break;
    case Effect::zombie:
        model.setZombies(BalloonEgg::zombies(7, seed));
        break;
    }
}

void BalloonEggController::end()
{
    stopTimer();
    m_holding = false;
    // A burst still pending from the last balloon would pop the next one, and
    // a late fade would show the ball beside it.
    for (TimerSource::Id *id : {&m_finishWork, &m_pendingBurst, &m_pendingFade}) {
        if (*id)
            m_timers.cancel(*id);
        *id = 0;
    }
    // setBallAlpha(1) leaves a running fade alone, so it is stopped here before it can overwrite
    // the final opacity.
    if (m_fade)
        m_fade->stop();
    if (m_window) {
        m_window->orderOut();
        m_window->deleteLater();
    }
    m_window = nullptr;
    m_view = nullptr;
    m_model.setPhase(Phase::idle);
    m_model.setProgress(0);
    m_model.setPieces({});
    m_model.setZombies({});
    setBallAlpha(1);
}

void BalloonEggController::setBallAlpha(double alpha)
{
    // A fade still running would raise the opacity again after the ball was hidden.
    if (m_fade && alpha < 1)
        m_fade->stop();
    m_ball.panel().setWindowOpacity(alpha);
    // X still delivers clicks to a window drawn at opacity 0.
    m_ball.panel().setTakesInput(alpha > 0);
}

void BalloonEggController::debugShow(double progress, std::optional<double> burstAfter,
                                     std::optional<Effect> effect)
{
    if (m_model.phase() == Phase::idle)
        start();
    m_model.setProgress(progress);
    // Counts as a fresh press, so the pause before deflating starts now.
    m_lastPress = now();
    forcedEffect = effect;
    if (!burstAfter)
        return;
    burst();
    // Dates the burst back: with 2.0 the effect appears as if already two seconds old. The timers
    // set in burst() still run their full length from now.
    m_model.setBurstAt(now() - *burstAfter);
}

} // namespace vellora
