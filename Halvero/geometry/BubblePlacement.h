#pragma once

#include <QRectF>
#include <QSizeF>

namespace halvero {

// Where the speech bubble's window goes beside the ball, and where along its
// edge the tail points. Every rectangle here is in screen coordinates with
// the origin at the bottom left and y growing upwards (x, y = the lower-left
// corner); the window layer converts once on the way in and out.
namespace BubblePlacement {

// The transparent margin around the outline that holds the shadows.
inline constexpr double margin = 16;
// Tail limits, measured inside the outline: at least this far below its top
// and this far above its bottom.
inline constexpr double tailTop = 40;
inline constexpr double tailBottom = 24;

struct Result {
    QRectF frame;     // the window, y-up
    bool onRight = false;
    double tailY = 0; // from the outline's top edge down to the tail's centre line
};

// The window frame for a measured content size (margin included) beside the
// ball window's frame, kept inside the visible screen area with the margin
// allowed to hang over. The side with more horizontal room wins; a tie puts
// the bubble on the left.
Result place(const QSizeF &measured, const QRectF &ball, const QRectF &visible);

// The tail position is republished only when it moved by more than half a
// point, so that the window and the view, whose size depends on it, do not
// chase each other.
bool tailMoved(double current, double next);

// Mirrors a rectangle between y-down and y-up coordinates. Any fixed mirror
// line works as long as every rectangle of one placement goes through it.
QRectF flipped(const QRectF &rect);

} // namespace BubblePlacement
} // namespace halvero
