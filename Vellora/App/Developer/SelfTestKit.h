#pragma once

#include <QString>

namespace vellora::SelfTest {

// Lets timers, scheduled work and drawing run for this long.
void wait(double seconds);

// Prints one check line, "✔ label" or "✘ label", with the detail after a
// space when there is one; answers whether it passed.
bool check(bool passed, const QString &label, const QString &detail = {});

} // namespace vellora::SelfTest
