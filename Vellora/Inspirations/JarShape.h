#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vellora {

// The outline of an idea jar: a narrow mouth, round shoulders and a flat
// bottom with rounded corners. The big jar and the shelf's small ones share it.
struct JarShape {
    static QPainterPath path(const QRectF &rect);
};

} // namespace vellora
