#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vellora {

// The speech bubble's outline: a rounded body with a small curved tail on its
// left or right edge, tailY points below the top.
struct BubbleShape {
    static constexpr double tailLength = 8;
    static constexpr double tailHalfWidth = 7;

    bool tailOnLeft = false;
    double tailY = 40;
    double radius = 16;

    QPainterPath path(const QRectF &rect) const;
};

} // namespace vellora
