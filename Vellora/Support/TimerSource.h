#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace vellora {

// One-shot timers on the main thread, behind an interface so that code whose
// limits run for seconds can be driven through them by a test without waiting.
class TimerSource {
public:
    using Id = quint64;

    virtual ~TimerSource() = default;
    // Runs action once after the given seconds unless cancelled first.
    virtual Id schedule(double seconds, std::function<void()> action) = 0;
    // Forgets a pending timer; an id that already fired or was cancelled is ignored.
    virtual void cancel(Id id) = 0;
};

class QtTimerSource : public TimerSource {
public:
    QtTimerSource();
    ~QtTimerSource() override;
    Id schedule(double seconds, std::function<void()> action) override;
    void cancel(Id id) override;

private:
    std::map<Id, QTimer *> m_timers;
    Id m_nextId = 1;
};

// A clock that moves only when told to: advancing fires every timer that comes
// due on the way, in the order of their due times.
class ManualTimerSource : public TimerSource {
public:
    Id schedule(double seconds, std::function<void()> action) override;
    void cancel(Id id) override;

    void advance(double seconds);
    double now() const { return m_now; }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Pending {
        double due;
        std::function<void()> action;
    };
    std::map<Id, Pending> m_pending;
    double m_now = 0;
    Id m_nextId = 1;
};

} // namespace vellora
