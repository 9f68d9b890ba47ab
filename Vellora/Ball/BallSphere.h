#pragma once

#include "geometry/BallColor.h"

#include <QColor>
#include <QPointF>

class QPainter;

namespace vellora {

class RoundRaster;

using halvero::BallColor;

QColor qColor(const BallColor &color, double alpha = 1);

// The shaded ball alone, reused wherever the product shows its ball.
struct BallSphere {
    bool alarm = false;
    double size = 56;
    BallColor color = BallColor::ink();
    double shadowScale = 1;

    // Drop shadow geometry: the shadows stop shrinking and growing outside
    // sizes 22.4…67.2.
    struct Shadow {
        double opacity;
        double radius;
        double offset;
    };
    Shadow nearShadow() const;
    Shadow farShadow() const;

    void paint(QPainter &painter, QPointF center) const;

private:
    QColor topColor() const;
    QColor bottomColor() const;
    QPointF highlightCenter(QPointF center) const;
    static QColor highlightColor();
    static QColor outlineColor();
    void paintLarge(const RoundRaster &raster, QPointF center) const;
};

// The ink of the face on a ball of this colour.
QColor faceInk(const BallColor &color, bool alert);

} // namespace vellora
