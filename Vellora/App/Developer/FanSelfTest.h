#pragma once

#include <QString>

namespace vellora {

// Drives a real ball window and its fan menu on the desktop and checks
// opening, placement, stacking, the halo and clicks; one line per check.
namespace FanSelfTest {
bool run();
}

// Writes pictures of the open fan menu beside the ball.
namespace FanSnapshot {
void run(const QString &path);
}

} // namespace vellora
