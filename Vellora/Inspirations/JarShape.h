#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vellora {

// The outline of an idea jar: a narrow mouth, round shoulders and a flat
// bottom with rounded corners. The big jar and the shelf's small ones share it.
struct JarShape {
    static QPainterPath path(const QRectF &rect);
    // A quick test that a rectangle lies inside the outline of a jar drawn
    // in rect: true only when it does (false may still be inside, near the
    // curves), so a caller can skip clipping what the glass cannot cut.
    static bool encloses(const QRectF &rect, const QRectF &inner);
};

} // namespace vellora
