#pragma once

class QImage;
class QPainterPath;
class QPointF;
class QRect;
class QSize;

namespace vellora {

// Blurs the alpha channel of a premultiplied ARGB32 image in place, close
// to a Gaussian of the given radius in pixels. Meant for shadows that are
// drawn once per outline and then reused.
void blurAlpha(QImage &image, int radius);

// The soft shadow a shape casts: the shape moved by offset, filled black at
// the given opacity and blurred by blur points, on a clear picture of size
// points at the given pixel ratio.
QImage shadowOf(const QPainterPath &shape, QSize size, double ratio, double alpha, int blur, QPointF offset);

// The smallest rectangle holding every pixel that is not fully clear (how
// far a blurred picture reaches); empty when every pixel is clear.
QRect visibleBounds(const QImage &image);

} // namespace vellora

namespace vellora {

// A true Gaussian blur of all four channels of a premultiplied image with
// standard deviation sigma in pixels; outside the image counts as clear, so
// edges fade. Returns a premultiplied ARGB32 image of the same size.
QImage gaussianBlur(const QImage &image, double sigma);

} // namespace vellora
