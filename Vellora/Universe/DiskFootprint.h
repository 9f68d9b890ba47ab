#pragma once

#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRect>
#include <QTransform>

namespace vellora {

// Where a picture drawn turned and squashed can change what lies beneath it:
// the nebula's square is mostly clear at its corners and rims, and a turned
// picture costs Qt a smooth sample for every pixel of its whole square. The
// outline of the picture's visible pixels, turned with it, cuts the square
// into rows of device pixels that hold everything it changes.
class DiskFootprint {
public:
    DiskFootprint() = default;
    // The outline around every pixel of the picture that is not clear,
    // widened by the reach of a smooth sample.
    explicit DiskFootprint(const QImage &picture);

    bool isEmpty() const { return m_outline.isEmpty(); }
    // The outline, in the picture's own pixels.
    const QPolygonF &outline() const { return m_outline; }

    // Rows `rows` device pixels tall, each cut to the columns where the
    // picture drawn through `toDevice` (its pixels to device pixels, with no
    // perspective) can change a pixel. Together they hold every such pixel,
    // and no two of them share one.
    QList<QRect> strips(const QTransform &toDevice, int rows) const;
    // All of them at once, in device pixels.
    QRectF bounds(const QTransform &toDevice) const;

private:
    QPolygonF m_outline;
};

} // namespace vellora
