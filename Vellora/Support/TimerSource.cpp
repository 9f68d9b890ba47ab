/*
 * Runs one-shot actions after a delay, on real QTimers or on a clock moved by hand. Both sources
 * take an entry out of their map before running its action, so an action may schedule or cancel
 * timers on the same source.
 */
#include "Support/TimerSource.h"

#include <QTimer>

#include <cmath>

namespace vellora {

QtTimerSource::QtTimerSource() = default;

QtTimerSource::~QtTimerSource()
{
    // Pending timers hold a lambda that captures this, so they must go with the source.
    for (auto &[id, timer] : m_timers)
        delete timer;
}

TimerSource::Id QtTimerSource::schedule(double seconds, std::function<void()> action)
{
    const Id id = m_nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, action = std::move(action)] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // Deleted later because the lambda now running belongs to this timer's connection.
        it->second->deleteLater();
        m_timers.erase(it);
        action();
    });
    timer->start(std::max(0, int(std::lround(seconds * 1000))));
    m_timers.emplace(id, timer);
    return id;
}

void QtTimerSource::cancel(Id id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

TimerSource::Id ManualTimerSource::schedule(double seconds, std::function<void()> action)
{
    const Id id = m_nextId++;
    m_pending.emplace(id, Pending{m_now + std::max(0.0, seconds), std::move(action)});
    return id;
}

void ManualTimerSource::cancel(Id id)
{
    m_pending.erase(id);
}

void ManualTimerSource::advance(double seconds)
{
    const double target = m_now + seconds;
    // A fired action may schedule or cancel others, so look for the next due
    // timer afresh each time.
    for (;;) {
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            // The slack absorbs rounding: ten steps of 0.1 add up to just under 1. The strict
            // comparison lets the lower id win a tie.
            if (it->second.due <= target + 1e-9 && (next == m_pending.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_pending.end())
            break;
        // The clock stands at the due time during the action, so a one-second timer that
        // reschedules itself fires three times in advance(3).
        m_now = std::max(m_now, next->second.due);
        auto action = std::move(next->second.action);
        m_pending.erase(next);
        action();
    }
    m_now = target;
}

} // namespace vellora
