/*
 * Animates the ball's face by choosing its gaze, eye openness, fidget and expression on each timer
 * tick and signalling the changes. A tick takes the time, lets typing and pointer movement settle
 * the mood, runs the fidgets, eases the gaze, handles blinking and finally picks the delay to the
 * next tick. The mood lives in the shared assistant model, so a mood set elsewhere steers the next
 * tick too. Clock, pointer and random source are passed in as functions, and ticks come by
 * themselves only after start().
 */
#include "EyeTracker.h"

#include "Support/MonotonicClock.h"
#include "ScreenSpace.h"
#include "Support/AppNotifications.h"
#include "Support/SettingsStore.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <random>

namespace vellora {

namespace {

double systemRandom(double low, double high)
{
    // The standard distribution leaves out its upper bound, so the bound is moved to the next
    // representable double to make the range closed.
    static std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(low, std::nextafter(high, high + 1))(engine);
}

} // namespace

EyeTracker::EyeTracker(AssistantModel &model, SettingsStore &settings, QObject *parent)
    : EyeTracker(model, settings, monotonicNow, ScreenSpace::pointer, systemRandom, parent)
{
}

EyeTracker::EyeTracker(AssistantModel &model, SettingsStore &settings, Clock clock, Pointer pointer, Random random,
                       QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_settings(settings)
    , m_clock(std::move(clock))
    , m_pointer(std::move(pointer))
    , m_random(std::move(random))
{
    // Reads the member, since the clock parameter has already been moved from.
    const double now = m_clock();
    m_startDate = now;
    m_fidgetStart = now;
    m_expressionUntil = now;
    m_nextFidget = now + m_random(40, 70);
    m_nextBlink = now + 3;
    m_lastMove = now;
    connect(&AppNotifications::shared(), &AppNotifications::previewFidget, this, &EyeTracker::previewFidget);
}

void EyeTracker::start()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        // Single shot because each tick chooses its own delay; tick() has to run before
        // m_nextDelay is read.
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [this] {
            tick();
            m_timer->start(int(std::lround(m_nextDelay * 1000)));
        });
    }
    m_timer->start(int(std::lround(busyInterval * 1000)));
}

void EyeTracker::stop()
{
    if (m_timer)
        m_timer->stop();
    if (m_watching && watchPointer)
        watchPointer(false);
    // With both flags cleared, the first tick after a restart reads the pointer afresh and may ask
    // for the watch again.
    m_watching = false;
    m_pointerStill = false;
}

void EyeTracker::pointerMoved()
{
    // One report uses up the watch, so a later resting tick has to ask for it again.
    m_watching = false;
    m_pointerStill = false;
    // A resting face would see the move up to a third of a second late.
    if (m_timer && m_timer->isActive() && m_timer->remainingTime() > int(std::lround(busyInterval * 1000)))
        m_timer->start(0);
}

QPointF EyeTracker::readPointer()
{
    if (!m_pointerStill) {
        m_pointerAt = m_pointer();
        ++m_pointerReads;
    }
    return m_pointerAt;
}

bool EyeTracker::isRunning() const { return m_timer && m_timer->isActive(); }

void EyeTracker::poke()
{
    const double now = m_clock();
    m_lastMove = now;
    // Taking the later time means a poke can postpone the next fidget but never bring it forward.
    m_nextFidget = std::max(m_nextFidget, now + m_random(40, 70));
    if (m_model.mood() == BallMood::sleeping)
        m_model.assignMood(BallMood::idle);
}

void EyeTracker::previewFidget()
{
    if (m_model.mood() == BallMood::sleeping)
        m_model.assignMood(BallMood::idle);
    if (m_model.mood() != BallMood::idle)
        return;
    QList<BallFidget> choices;
    for (BallFidget f : BallFidgets::allCases)
        if (f != m_lastFidget)
            choices.append(f);
    // The random range includes 1, which would give an index one past the end: with six choices, 1
    // * 6 is 6 and is cut to 5.
    const int index = std::min(int(m_random(0, 1) * choices.size()), int(choices.size()) - 1);
    play(choices[index]);
}

void EyeTracker::play(BallFidget fidget)
{
    const double now = m_clock();
    m_lastFidget = fidget;
    // Start and fidget are both set before the signal, so a slot that reads them sees a matching
    // pair. The face outlasts the movement by 0.6 seconds.
    m_fidgetStart = now;
    m_fidget = fidget;
    emit fidgetChanged();
    m_expressionUntil = now + BallFidgets::duration(fidget) + 0.6;
    setExpression(BallFidgets::expression(fidget));
    m_nextFidget = now + m_random(50, 120);
}

void EyeTracker::setExpression(std::optional<BallFidgets::Expression> expression)
{
    if (m_expression == expression)
        return;
    m_expression = expression;
    emit expressionChanged();
}

void EyeTracker::setPose(double t, QPointF gaze, double openness, std::optional<BallFidgets::Expression> expression)
{
    // The smoothed gaze is set along with the visible one, otherwise a later tick would ease from
    // the old position.
    m_t = t;
    m_gaze = gaze;
    m_smoothGaze = gaze;
    m_openness = openness;
    m_expression = expression;
    emit tChanged();
    emit gazeChanged();
    emit opennessChanged();
    emit expressionChanged();
}

void EyeTracker::updateFidget(double now, bool typingNow)
{
    if (m_fidget && now - m_fidgetStart >= BallFidgets::duration(*m_fidget)) {
        m_fidget.reset();
        emit fidgetChanged();
    }
    if (m_expression && (now >= m_expressionUntil || m_model.mood() != BallMood::idle))
        setExpression(std::nullopt);
    // A fidget that falls due while something blocks it stays due, and starts on the first tick
    // when every condition holds.
    if (!m_fidget && m_settings.ballFidgets() && m_model.mood() == BallMood::idle && !m_model.bubble() && !typingNow
        && !m_model.ballHovering() && !m_model.ballPressed() && now >= m_nextFidget) {
        QList<BallFidget> choices;
        for (BallFidget f : BallFidgets::allCases)
            if (f != m_lastFidget)
                choices.append(f);
        const int index = std::min(int(m_random(0, 1) * choices.size()), int(choices.size()) - 1);
        play(choices[index]);
    }
}

QPointF EyeTracker::gazeTarget(double now, bool typingNow, QPointF mouse) const
{
    switch (m_model.mood()) {
    case BallMood::asking:
    case BallMood::happy:
    case BallMood::confused:
    case BallMood::alert:
        if (m_model.bubble())
            return {m_model.bubbleOnRight() ? 0.7 : -0.7, -0.1};
        return {0, 0};
    case BallMood::thinking:
        return {0.6 * std::sin(0.9 * m_t), -0.6};
    case BallMood::sleeping:
        return {0, 0.3};
    case BallMood::idle:
        if (typingNow)
            return {0.35 * std::sin(1.8 * m_t), 0.65};
        [[fallthrough]];
    case BallMood::listening: {
        QPointF target(0, 0);
        if (window) {
            const QPointF d = mouse - ScreenSpace::frame(*window).center();
            // The floor of 1 avoids dividing by zero when the pointer is on the centre. The gaze
            // reaches full length at 220 units, and y changes sign because screen coordinates here
            // point up: a pointer 132 right and 176 up has length 220 and gives (0.6, -0.8).
            const double len = std::max(std::hypot(d.x(), d.y()), 1.0);
            const double k = std::min(len / 220, 1.0);
            target = {k * d.x() / len, -k * d.y() / len};
        }
        if (m_fidget)
            if (auto look = BallFidgets::gaze(*m_fidget, now - m_fidgetStart))
                target = *look;
        return target;
    }
    }
    return {0, 0};
}

void EyeTracker::tick()
{
    const double now = m_clock();
    m_t = now - m_startDate;
    emit tChanged();

    const bool typingNow = typing && typing();
    if (typingNow) {
        m_lastMove = now;
        m_nextFidget = std::max(m_nextFidget, now + 30);
        if (m_model.mood() == BallMood::sleeping)
            m_model.assignMood(BallMood::idle);
    }

    // Taken before the read and before this tick can request a watch, so it is true only if the
    // watch was already on when the pointer was read.
    const bool confirming = m_watching && !m_pointerStill;
    const QPointF mouse = readPointer();
    const bool moved = std::hypot(mouse.x() - m_lastMouse.x(), mouse.y() - m_lastMouse.y()) > 1;
    if (moved) {
        // The reference point changes only on a counted move, so a slow drift adds up until it
        // exceeds 1 unit.
        m_lastMouse = mouse;
        m_lastMove = now;
        if (m_model.mood() == BallMood::sleeping) {
            m_model.assignMood(BallMood::idle);
            if (m_settings.ballFidgets())
                play(BallFidget::yawn);
        }
    } else if (m_model.mood() == BallMood::idle && !m_model.bubble() && !m_fidget && now - m_lastMove > sleepAfter) {
        m_model.assignMood(BallMood::sleeping);
    }

    // Runs after the mood is settled, so falling asleep clears the expression in the same tick.
    updateFidget(now, typingNow);

    const QPointF target = gazeTarget(now, typingNow, mouse);
    // Each tick closes a fifth of the gap, so a gap of 1 shrinks to 0.8, then 0.64, and drops
    // below 0.004 after 25 ticks. The visible gaze follows only in steps above 0.004, which spares
    // listeners tiny changes.
    m_smoothGaze += (target - m_smoothGaze) * 0.2;
    if (std::abs(m_smoothGaze.x() - m_gaze.x()) > 0.004 || std::abs(m_smoothGaze.y() - m_gaze.y()) > 0.004) {
        m_gaze = m_smoothGaze;
        emit gazeChanged();
    }

    double open = 1;
    if (m_model.mood() == BallMood::sleeping) {
        open = 0;
    } else if (m_blinkUntil) {
        if (now < *m_blinkUntil) {
            open = 0.08;
        } else {
            m_blinkUntil.reset();
            open = 1;
        }
    } else if (now >= m_nextBlink && m_model.mood() != BallMood::alert && !m_expression) {
        m_blinkUntil = now + 0.13;
        const double r = m_random(0, 1);
        // One blink in five is followed by another 0.3 seconds after it began, about 0.17 seconds
        // after the eye reopens.
        m_nextBlink = r < 0.2 ? now + 0.3 : now + m_random(2.5, 6.0);
        open = 0.08;
    }
    if (open != m_openness) {
        m_openness = open;
        emit opennessChanged();
    }

    // Ticks come 30 times a second only while something moves; a face at
    // rest ticks three times a second (the halo's resting frames ride on
    // these ticks) and wakes exactly when the next blink, the end of a blink
    // (a closed eye holds still), the end of an expression (it stands still
    // once its fidget is over), a fidget or sleep falls due. Reading the
    // pointer is a round trip to the display server, so a tick reads it at
    // most once.
    const BallMood mood = m_model.mood();
    const bool busy = moved || typingNow || m_fidget || std::abs(target.x() - m_smoothGaze.x()) > 0.004
        || std::abs(target.y() - m_smoothGaze.y()) > 0.004 || mood == BallMood::thinking || mood == BallMood::alert;
    m_nextDelay = busy ? busyInterval : restingInterval;
    // The pointer need not be asked for again once it is still: the watch
    // says when it moves. Asked for on a resting tick, the watch may have
    // missed a move made just before the display server took the request,
    // so one more read, on the next tick, confirms the pointer still.
    if (confirming && !moved)
        m_pointerStill = true;
    // If the watch is refused, the pointer is read on every tick and the request is repeated on
    // the next resting one.
    if (!busy && !m_watching && watchPointer)
        m_watching = watchPointer(true);
    // Times already past are skipped, as a blocked fidget would otherwise keep the face ticking at
    // full rate; absent ones stand in as now and drop out too. The extra 0.001 is there because
    // sleep needs strictly more than sleepAfter. A blink due in 0.2 seconds shortens the resting
    // third of a second to 0.2.
    for (double due : {m_nextBlink, m_nextFidget, m_lastMove + sleepAfter + 0.001, m_blinkUntil.value_or(now),
                       m_expression ? m_expressionUntil : now})
        if (due > now)
            m_nextDelay = std::min(m_nextDelay, due - now);
    m_nextDelay = std::max(m_nextDelay, busyInterval);
}

} // namespace vellora
