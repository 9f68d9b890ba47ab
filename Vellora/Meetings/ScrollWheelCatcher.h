#pragma once

#include <QObject>

#include <functional>

class QWheelEvent;
class QWidget;

namespace vellora {

// Turns scrolling over the month's page area into single month steps and
// swallows it, so nothing underneath scrolls. A touchpad gesture gives at
// most one step however long it lasts; a mouse wheel steps at most every
// 0.18 s.
class ScrollWheelCatcher : public QObject {
    Q_OBJECT
public:
    // Seconds on any monotonic scale.
    using Clock = std::function<double()>;

    static constexpr double gestureThreshold = 60;
    static constexpr double wheelInterval = 0.18;
    // X11 reports no gesture phases: a pause this long ends a gesture.
    static constexpr double gesturePause = 0.3;

    // onStep gets −1 for the previous month, +1 for the next.
    ScrollWheelCatcher(QWidget *area, std::function<void(int)> onStep, Clock clock = {});

    // True when the event was taken (and is to be swallowed).
    bool handle(QWheelEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resetGesture();

    QWidget *m_area;
    std::function<void(int)> m_onStep;
    Clock m_clock;
    double m_accumulated = 0;
    bool m_lockedUntilGestureEnds = false;
    double m_lastGestureEvent = -1e9;
    double m_lastWheelStep = -1e9;
};

} // namespace vellora
