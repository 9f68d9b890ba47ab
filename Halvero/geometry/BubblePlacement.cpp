#include "geometry/BubblePlacement.h"

#include <algorithm>
#include <cmath>

namespace halvero::BubblePlacement {

namespace {
// How far above the outline's bottom the tail sits when the bubble rises from
// a ball in the lower half: tailTop + the two margins.
constexpr double risingInset = tailTop + 2 * margin;
} // namespace

Result place(const QSizeF &measured, const QRectF &ball, const QRectF &visible)
{
    const double w = measured.width();
    const double h = measured.height();
    const double ballX = ball.center().x();
    const double ballY = ball.center().y();
    const double minX = visible.x(), maxX = visible.x() + visible.width();
    const double minY = visible.y(), maxY = visible.y() + visible.height();

    Result result;
    result.onRight = maxX - ballX > ballX - minX;

    const double x = result.onRight ? ballX + margin : ballX - w - margin;
    double t = tailTop;
    if (ballY < (minY + maxY) / 2 && h - risingInset >= tailTop)
        t = h - risingInset;
    const double y = ballY + t + margin - h;

    // The right and top limits are applied last so that they win when the
    // window is larger than the visible area.
    const double clampedX = std::min(maxX - w + margin, std::max(x, minX - margin));
    const double clampedY = std::min(maxY - h + margin, std::max(y, minY - margin));

    const double outlineTop = clampedY + h - margin;
    if (h - 2 * margin - tailBottom >= tailTop)
        result.tailY = std::min(std::max(tailTop, outlineTop - ballY), h - 2 * margin - tailBottom);
    else
        result.tailY = (h - 2 * margin) / 2;

    result.frame = QRectF(clampedX, clampedY, w, h);
    return result;
}

bool tailMoved(double current, double next)
{
    return std::abs(current - next) > 0.5;
}

QRectF flipped(const QRectF &rect)
{
    return QRectF(rect.x(), -(rect.y() + rect.height()), rect.width(), rect.height());
}

} // namespace halvero::BubblePlacement
