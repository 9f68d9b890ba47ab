#pragma once

#include "geometry/BallColor.h"

#include <QPointF>

class QPainter;

namespace vellora {

using halvero::BallColor;

// The balloon as drawn in the overlay: the ball's body blown up to the
// balloon's diameter, reddened as it strains, with gloss, sweat drops, an
// anger vein and a face that follows the strain level. A pure drawing of
// its inputs; t (seconds) only moves the drops and pupils.
struct BalloonBall {
    BallColor color = BallColor::ink();
    int mood = 0;
    double redden = 0;
    double diameter = 56;
    double t = 0;

    BallColor bodyColor() const;
    void paint(QPainter &painter, QPointF center) const;
};

} // namespace vellora
