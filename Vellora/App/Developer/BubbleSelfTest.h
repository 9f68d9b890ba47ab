#pragma once

namespace vellora {

// "--selftest-bubble": shows two kinds of bubble beside a test ball in the
// four corners and the middle of the main screen and measures where the
// bubble lands. One line per case; true when every case passed.
namespace BubbleSelfTest {
bool run();
}

} // namespace vellora
