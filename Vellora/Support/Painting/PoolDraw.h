#pragma once

#include <functional>

namespace vellora {

// Runs draw on a thread of Qt's shared pool and waits for it; with every
// pool thread busy it runs draw here. Qt's raster engine hands each large
// fill to that pool and waits; from a pool thread it fills in place, which
// is much cheaper for drawings made of many fills.
void drawOnPool(const std::function<void()> &draw);

// Runs draw(0) … draw(parts − 1) at once, on free threads of Qt's shared
// pool and here, and waits for all of them; a part no free thread takes runs
// here. The parts must touch disjoint pixels.
void drawPartsOnPool(int parts, const std::function<void(int part)> &draw);

} // namespace vellora
