#pragma once

#include <functional>

namespace vellora {

// Runs draw on a thread of Qt's shared pool and waits for it; with every
// pool thread busy it runs draw here. Qt's raster engine hands each large
// fill to that pool and waits; from a pool thread it fills in place, which
// is much cheaper for drawings made of many fills.
void drawOnPool(const std::function<void()> &draw);

} // namespace vellora
