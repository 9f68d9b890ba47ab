/*
 * Maps the caller's frame times to a blend position: start arms a change, frame records the time
 * and progress reads it.
 */
#include "Duo/FrameFade.h"

#include "Support/Appearance.h"
#include "Support/Easing.h"

#include <algorithm>
#include <cmath>

namespace vellora {

void FrameFade::start(bool animate)
{
    m_running = animate && !Motion::reduced();
    m_start = std::nan("");
}

bool FrameFade::frame(double t)
{
    m_t = t;
    if (!m_running)
        return false;
    if (std::isnan(m_start))
        m_start = t;
    // A late frame, or time going back, ends the blend.
    if (t - m_start >= m_seconds || t < m_start)
        m_running = false;
    // The frame that ends the blend still returns true, with progress already 1, so the final look
    // can be drawn.
    return true;
}

double FrameFade::progress() const
{
    if (!m_running || Motion::reduced())
        return 1;
    if (std::isnan(m_start))
        return 0;
    return bubbleEasing().valueForProgress(std::clamp((m_t - m_start) / m_seconds, 0.0, 1.0));
}

} // namespace vellora
