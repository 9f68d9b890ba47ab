#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vellora {

// A rounded rectangle whose corners blend into the straight edges with
// continuous curvature instead of meeting them as quarter circles. Each
// corner reaches about 1.53 × radius along its edges; where the rectangle is
// too small for that, the corners become ordinary circular ones.
QPainterPath continuousRoundedRect(const QRectF &rect, double radius);

} // namespace vellora
