#pragma once

#include "Assistant/AssistantModel.h"
#include "geometry/BallFidget.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

namespace vellora {

using halvero::BallFidgets;
using FidgetExpression = halvero::BallFidgets::Expression;

// The ball's face: two eyes and a mouth in one ink, designed for a face of
// 56 points and scaled by size / 56.
struct FaceView {
    BallMood mood = BallMood::idle;
    QPointF gaze;
    double openness = 1;
    bool hovering = false;
    double level = 0;
    double size = 56;
    QColor ink;
    std::optional<FidgetExpression> expression;
    bool typing = false;

    // Draws the face centred on the point.
    void paint(QPainter &painter, QPointF center) const;

    // The blink factor of the eyes actually drawn (1 for eyes that never blink).
    double blinkFactor() const;
    // Whether the fidget expression replaces the mood face.
    bool showsExpression() const { return mood == BallMood::idle && !typing && expression.has_value(); }

    // The open quadratic curves and polylines the face strokes, in a rectangle
    // with y growing downward.
    static QPainterPath arcShape(const QRectF &rect, bool cap);
    static QPainterPath waveShape(const QRectF &rect);
    static QPainterPath chevronShape(const QRectF &rect, bool pointsRight);
    static QPainterPath grinShape(const QRectF &rect);
};

} // namespace vellora
