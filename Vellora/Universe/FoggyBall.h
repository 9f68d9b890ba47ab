#pragma once

#include "geometry/BallColor.h"

#include <QPointF>

class QPainter;

namespace vellora {

// The galaxy's centre: the user's ball with its face, veiled in fog of its
// own colour, with slow wisps of mist circling it when effects are on.
struct FoggyBall {
    halvero::BallColor color = halvero::BallColor::ink();
    QPointF gaze;    // each component −1…1
    double t = 0;    // seconds
    bool misty = true;

    static constexpr double ballSize = 60;
    static constexpr double frameSide = 3.8 * ballSize;

    // Draws the ball and its fog centred on the point. The blurred wisps and
    // mist are sprites made once per fog colour, so a frame only places them.
    void paint(QPainter &painter, QPointF center) const;
    // Makes those sprites for the pixel ratio ahead of painting, so that
    // painting only reads them and several threads may paint at once.
    void prepare(double ratio) const;

    halvero::BallColor fog() const { return color.mix(halvero::BallColor::white(), 0.62); }
};

} // namespace vellora
