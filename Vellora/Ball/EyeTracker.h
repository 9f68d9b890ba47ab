#pragma once

#include "Assistant/AssistantModel.h"
#include "geometry/BallFidget.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace vellora {

class SettingsStore;
using halvero::BallFidget;
using halvero::BallFidgets;

// Drives the ball's face over time: where it looks, blinks, falling asleep
// and waking, and the idle fidgets with their faces. Ticks 30 times a
// second once started.
class EyeTracker : public QObject {
    Q_OBJECT
public:
    // Seconds on a monotonic clock; the pointer in y-up screen coordinates;
    // a uniform random number in a closed range.
    using Clock = std::function<double()>;
    using Pointer = std::function<QPointF()>;
    using Random = std::function<double(double, double)>;

    EyeTracker(AssistantModel &model, SettingsStore &settings, QObject *parent = nullptr);
    EyeTracker(AssistantModel &model, SettingsStore &settings, Clock clock, Pointer pointer, Random random,
               QObject *parent = nullptr);

    QPointF gaze() const { return m_gaze; }
    double openness() const { return m_openness; }
    double t() const { return m_t; }
    std::optional<BallFidget> fidget() const { return m_fidget; }
    double fidgetStart() const { return m_fidgetStart; }
    std::optional<BallFidgets::Expression> expression() const { return m_expression; }
    double nextFidget() const { return m_nextFidget; }
    double nextBlink() const { return m_nextBlink; }
    double now() const { return m_clock(); }

    // The ball panel; its centre is where pointer following starts from.
    QPointer<QWidget> window;
    // Whether the user is typing in one of the application's text views.
    std::function<bool()> typing;
    // Asks (true) to be told through pointerMoved() when the pointer next
    // moves, or stops asking (false); returns whether it will be told.
    // Without it the pointer is read on every tick.
    std::function<bool(bool)> watchPointer;

    void start();
    void stop();
    bool isRunning() const;
    // User activity on the ball.
    void poke();
    // The pointer has moved since the watch was asked for: the next tick
    // reads it again, and comes at once when the face is resting.
    void pointerMoved();
    // Plays a random fidget on request (the settings page's try-it button).
    void previewFidget();
    void tick();
    void play(BallFidget fidget);

    // For snapshots that pose the face by hand.
    void setPose(double t, QPointF gaze, double openness, std::optional<BallFidgets::Expression> expression);

    static constexpr double sleepAfter = 120;
    static constexpr double busyInterval = 1.0 / 30;
    static constexpr double restingInterval = 1.0 / 3;
    // Seconds until the next tick, decided by the last one.
    double nextDelay() const { return m_nextDelay; }
    // How many times the pointer has been read: a round trip to the
    // display server each.
    int pointerReads() const { return m_pointerReads; }

signals:
    void gazeChanged();
    void opennessChanged();
    void tChanged();
    void fidgetChanged();
    void expressionChanged();

private:
    void updateFidget(double now, bool typingNow);
    void setExpression(std::optional<BallFidgets::Expression> expression);
    QPointF gazeTarget(double now, bool typingNow, QPointF mouse) const;
    QPointF readPointer();

    AssistantModel &m_model;
    SettingsStore &m_settings;
    Clock m_clock;
    Pointer m_pointer;
    Random m_random;
    QTimer *m_timer = nullptr;

    QPointF m_gaze;
    double m_openness = 1;
    double m_t = 0;
    std::optional<BallFidget> m_fidget;
    double m_fidgetStart;
    std::optional<BallFidgets::Expression> m_expression;
    double m_expressionUntil;
    double m_nextFidget;
    std::optional<BallFidget> m_lastFidget;
    double m_startDate;
    double m_nextBlink;
    std::optional<double> m_blinkUntil;
    QPointF m_lastMouse;
    double m_lastMove;
    QPointF m_smoothGaze;
    double m_nextDelay = busyInterval;
    // The pointer as last read. While the watch is on and a read made after
    // it was asked for found the pointer where it was, the pointer is known
    // to be there still and is not read again until it moves.
    QPointF m_pointerAt;
    bool m_watching = false;
    bool m_pointerStill = false;
    int m_pointerReads = 0;
};

} // namespace vellora
