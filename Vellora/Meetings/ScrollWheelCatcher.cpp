/*
 * Filters the wheel events of one widget and turns them into steps of -1 or +1. Gesture input is
 * summed up to a threshold and then locked until the gesture ends, while plain wheel turns are
 * limited by time. Both paths read the same clock, and while the area is visible the event is
 * swallowed even when no step results.
 */
#include "Meetings/ScrollWheelCatcher.h"

#include <QElapsedTimer>
#include <QInputDevice>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace vellora {

namespace {

double monotonicSeconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

ScrollWheelCatcher::ScrollWheelCatcher(QWidget *area, std::function<void(int)> onStep, Clock clock)
    : QObject(area), m_area(area), m_onStep(std::move(onStep)), m_clock(clock ? std::move(clock) : monotonicSeconds)
{
    area->installEventFilter(this);
}

bool ScrollWheelCatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Wheel && handle(static_cast<QWheelEvent *>(event))) {
        event->accept();
        return true;
    }
    return false;
}

void ScrollWheelCatcher::resetGesture()
{
    m_accumulated = 0;
    m_lockedUntilGestureEnds = false;
}

bool ScrollWheelCatcher::handle(QWheelEvent *event)
{
    if (!m_area->isVisible())
        return false;
    const double now = m_clock();
    const Qt::ScrollPhase phase = event->phase();
    const bool touchpad = event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad;
    if (phase != Qt::NoScrollPhase || !event->pixelDelta().isNull() || touchpad) {
        // Angle deltas come in eighths of a degree: 120 becomes 15, so four such events reach 60
        // and the fifth passes the threshold.
        const double dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 8.0;
        switch (phase) {
        case Qt::ScrollBegin: resetGesture(); break;
        case Qt::ScrollEnd: resetGesture(); return true;
        case Qt::ScrollMomentum: return true;
        case Qt::NoScrollPhase:
            // Measured from the last event, locked ones included, so an unbroken scroll without
            // phases stays one gesture.
            if (now - m_lastGestureEvent >= gesturePause)
                resetGesture();
            break;
        case Qt::ScrollUpdate: break;
        }
        m_lastGestureEvent = now;
        if (m_lockedUntilGestureEnds)
            return true;
        m_accumulated += dy;
        if (std::abs(m_accumulated) > gestureThreshold) {
            // A positive delta means scrolling up, hence the previous month.
            const int step = m_accumulated > 0 ? -1 : 1;
            m_accumulated = 0;
            m_lockedUntilGestureEnds = true;
            m_onStep(step);
        }
        return true;
    }
    const double dy = event->angleDelta().y() / 120.0;
    // Turns inside the interval are dropped, not saved up: at 0.00, 0.10 and 0.20 s only the first
    // and third step.
    if (std::abs(dy) > 0.1 && now - m_lastWheelStep > wheelInterval) {
        m_lastWheelStep = now;
        m_onStep(dy > 0 ? -1 : 1);
    }
    return true;
}

} // namespace vellora
