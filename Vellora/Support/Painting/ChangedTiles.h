#pragma once

#include <QRegion>

class QImage;

namespace vellora {

// Brings `shown` up to date with `drawn` inside `where` and says which tiles
// of `tile` × `tile` logical pixels really changed, so a widget can repaint
// those rather than all it drew. Both pictures have the same size, format and
// pixel ratio; `where` is in logical pixels and is the only part of `drawn`
// that is read. The answer covers whole tiles (cut at the picture's edge):
// outside `where` they hold what `shown` held, which is what the screen shows.
QRegion copyChangedTiles(const QImage &drawn, QImage &shown, const QRegion &where, int tile = 16);

} // namespace vellora
