#pragma once

#include <QString>

namespace vellora {

// Drives the balloon on a real ball window on the desktop, with presses on
// the ball and direct calls, and checks each step; one line per check.
namespace BalloonSelfTest {
bool run();
}

// Writes pictures of the balloon at three sizes and of moments of the four
// burst effects, as the overlay shows them.
namespace BalloonSnapshot {
void run(const QString &path);
}

} // namespace vellora
