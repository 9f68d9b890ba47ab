#pragma once

namespace vellora {

// "--selftest-remote": feeds hand-made key reports to the remote service and
// checks where the voice, power and arrow keys go. One line per check; true
// when every check passed.
namespace RemoteSelfTest {
bool run();
}

} // namespace vellora
