#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>

#include <span>
#include <vector>

class QPainter;

namespace vellora {

// Antialiased round-capped, round-joined strokes of polylines written
// straight into the painter's 32-bit image. A pixel's coverage follows from
// its distance to the line, so nested strokes of one line (a glow under a
// core) cost one pass, and the overlapping segments of one line never count
// twice. Qt's stroker and coverage rasterizer cost far more for the many thin
// moving lines of a galaxy frame.
class StrokeRaster {
public:
    struct Layer {
        QColor colour;
        // In points, at least one device pixel; 0 is a one-pixel hairline,
        // as with a pen of width 0.
        double width = 0;
    };

    // Works only where it can honour the painter: a premultiplied or opaque
    // 32-bit image, source-over, full opacity, no rotation or shear; a clip
    // is taken as its region. Otherwise `usable()` is false and the caller
    // draws with the painter.
    explicit StrokeRaster(QPainter &painter);
    bool usable() const { return m_image != nullptr; }

    // Layers are drawn back to front, each over the previous ones.
    // Consecutive layers wider than a device pixel share one pass.
    void stroke(const QPolygonF &line, std::span<const Layer> layers);

private:
    void strokeRun(const QPolygonF &points, std::span<const Layer> layers, bool thin);

    QImage *m_image = nullptr;
    QTransform m_toDevice;
    double m_scale = 1;
    QRegion m_clip; // device pixels
    bool m_opaque = false;

    std::vector<int> m_lo;
    std::vector<int> m_hi;
    std::vector<int> m_offset;
    std::vector<float> m_distance;
    struct Blend {
        quint32 source[4]; // 16.16, rounding included
        quint32 keep;      // 0.16
    };
    std::vector<Blend> m_table;
};

} // namespace vellora
