#pragma once

#include <QElapsedTimer>

namespace vellora {

// Seconds on the process's monotonic clock: the time base of the ball's
// animations, which only ever compare moments.
inline double monotonicNow()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace vellora
