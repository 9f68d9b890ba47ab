#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

class QScreen;
class QWidget;

namespace vellora {

// The ball's geometry is worked out in screen coordinates with y growing
// upward from the bottom edge of the primary screen; Qt's global coordinates
// grow downward. These are the only conversions between the two.
namespace ScreenSpace {

QPointF toUp(QPointF qtPoint);
QPointF fromUp(QPointF upPoint);
QRectF toUp(const QRectF &qtRect);
QRectF fromUp(const QRectF &upRect);

// A window's frame (its content rectangle) in y-up coordinates.
QRectF frame(const QWidget &window);
// Moves the window so that its lower-left corner is at the y-up origin.
void setOrigin(QWidget &window, QPointF upOrigin);

// The pointer in y-up coordinates.
QPointF pointer();

// Screens in y-up coordinates; the visible frame leaves out panels and docks.
QRectF screenFrame(const QScreen &screen);
QRectF visibleFrame(const QScreen &screen);
// The primary screen's visible frame, when there is a screen.
std::optional<QRectF> mainVisibleFrame();
// The first screen whose frame contains the point, else the primary.
QScreen *screenContaining(QPointF upPoint);

} // namespace ScreenSpace
} // namespace vellora
