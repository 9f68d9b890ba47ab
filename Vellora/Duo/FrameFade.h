#pragma once

#include <limits>

namespace vellora {

// A change that blends in on the writer's frame clock, like every other
// motion of the sheet, so it lasts as long as the frames say: it begins at
// the first frame after the change and its last frame shows the new look
// whole. Without motion, or while its view is hidden, a change shows at once.
class FrameFade {
public:
    explicit FrameFade(double seconds) : m_seconds(seconds) {}

    // A new change; animate is whether the view moves now.
    void start(bool animate);
    // A frame at time t (seconds). Whether the blend is still under way.
    bool frame(double t);
    bool running() const { return m_running; }
    // How far the blend has come, 0 to 1, eased.
    double progress() const;

private:
    double m_seconds;
    double m_t = 0;
    // NaN until the first frame after the change.
    double m_start = std::numeric_limits<double>::quiet_NaN();
    bool m_running = false;
};

} // namespace vellora
