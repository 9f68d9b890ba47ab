#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>

#include <optional>

class QImage;
class QPainter;

namespace vellora {

// Antialiased round shapes written straight into the painter's raster image,
// row by row. Qt's rasterizer costs grow with an outline's length, and it
// hands every tall fill to its thread pool and waits; a balloon as big as the
// screen made both dominate a frame. This only works where the painter is on
// a premultiplied ARGB image and draws through a scale and a shift, at full
// opacity, source-over and with no clip: `of` says when that holds, and
// callers draw with the painter otherwise.
class RoundRaster {
public:
    static std::optional<RoundRaster> of(QPainter &painter);

    // A disc, and the outline a pen of `width` draws just inside a circle of
    // `radius`: row by row where `of` allows and the shape is big enough on
    // the device for Qt's rasterizer to cost more, else with the painter
    // (which then keeps the pen and brush it was given).
    static void circle(QPainter &painter, QPointF center, double diameter, const QColor &color);
    static void ring(QPainter &painter, QPointF center, double radius, double width, const QColor &color);

    // The painter's scale to device pixels (the larger of the two axes).
    double scale() const;

    // Shapes in the painter's logical coordinates.
    void fillEllipse(QPointF center, double rx, double ry, const QColor &color) const;
    // What a pen of width (outer − inner) covers along the circle of the
    // middle radius.
    void fillRing(QPointF center, double outer, double inner, const QColor &color) const;

    // A blurred disc: opacity up to `inner` of its radius, fading to none at
    // the radius, black.
    struct Shadow {
        QPointF center;
        double radius;
        double inner;
        double opacity;
    };
    // The ball's round body: its two drop shadows (drawn far first), the body
    // with a top-to-bottom gradient, and an outline of `outlineWidth` along the
    // inside of its edge. The shadows are only drawn where the body does not
    // cover, since the body is opaque.
    void fillSphere(QPointF center, double radius, const Shadow &far, const Shadow &near, const QColor &top,
                    const QColor &bottom, double outlineWidth, const QColor &outline) const;

private:
    RoundRaster(QImage &image, QRect clip, double sx, double sy, double dx, double dy);

    QImage *m_image;
    QRect m_clip;
    double m_sx, m_sy, m_dx, m_dy;
};

} // namespace vellora
