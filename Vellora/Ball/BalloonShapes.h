#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace vellora {

// The small outlines the balloon's face strokes and fills, each built in a
// rectangle with y growing downward.
namespace BalloonShapes {

// A tear drop with its point at the top and a round bottom.
QPainterPath drop(const QRectF &rect);
// Two bent strokes that cross: the mark of a throbbing vein.
QPainterPath vein(const QRectF &rect);
// An open angle spanning the rectangle: pointing left when open, right when not.
QPainterPath chevron(const QRectF &rect, bool open);
// A capsule: a rounded rectangle whose shorter side is a half circle.
QPainterPath capsule(const QRectF &rect);

// The colour at this opacity, clamped to 0…1.
QColor withAlpha(QColor color, double alpha);
// A repeatable pseudo-random value in 0…1 for a number: the fraction of
// sin(n × 12.9898) × 43758.5453.
double hash(double n);

} // namespace BalloonShapes
} // namespace vellora
