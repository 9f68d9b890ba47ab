#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace vellora {

// Paints one picture as horizontal bands of the painter's image at once, on
// free threads of Qt's pool and here. Only for a painter that draws straight
// into a premultiplied image through its pixel ratio (no other transform,
// no clip, full opacity, source-over); otherwise nothing is drawn and the
// answer is false. `rows` (device pixels) limits the bands; each band's
// painter has the same logical coordinates as the painter's and shows only
// its own rows, so paint must draw the whole picture each time and may only
// read what they share.
bool paintInBands(QPainter &painter, double pixelRatio, QRect rows,
                  const std::function<void(QPainter &band)> &paint);

} // namespace vellora
