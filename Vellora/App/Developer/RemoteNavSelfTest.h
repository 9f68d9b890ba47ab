#pragma once

namespace vellora {

// "--selftest-remote-nav": drives the real manager window over the demo
// library with a fixed script of remote keys and checks, after each, where
// the navigation ended up. One line per check; true when every check passed.
namespace RemoteNavSelfTest {
bool run();
}

} // namespace vellora
