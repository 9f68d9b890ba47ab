#pragma once

#include <QColor>
#include <QConicalGradient>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>

#include <functional>

class QPainter;
class QPainterPath;
class QRectF;
class QPointF;

namespace vellora {

// The article writer's glowing palette, derived from the accent of the ball
// colour and resolved afresh on every call, so colour and appearance changes
// show at the next frame.
namespace Neon {

QColor accent(double alpha = 1);
// The accent moved 60 % toward #2BB8E0.
QColor cyanMix(double alpha = 1);
// The accent moved 55 % toward #C45CE0.
QColor violetMix(double alpha = 1);
QColor accentTint();

// Canvas, an accent glow near the top left and a cyan one near the bottom
// right, and a one-point border in frame unless it is transparent.
void paintBackground(QPainter &painter, const QRectF &rect, const QColor &frame = Qt::transparent);
// Cyan mix, accent, violet mix, from the left edge of rect to its right edge.
QLinearGradient gradient(const QRectF &rect);
// Cyan mix, accent, violet mix and back to cyan, clockwise from three o'clock.
QConicalGradient angular(const QPointF &centre);

// Seconds since 2001-01-01 00:00 UTC: every effect shares this time base,
// so a view's phase depends on the clock and never on when it appeared. The
// value is about 8e8: keep it in a double.
double referenceSeconds(const QDateTime &date);

// Fills a symbol's shape with brush (a gradient or a colour). The result is
// kept per symbol, size, brush and pixel ratio: the vector source is parsed
// and drawn once, not on every frame.
void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QBrush &brush);

// A picture of size (logical) at ratio, drawn once by draw and reused while
// key, size and ratio stay the same. The key must name every colour the
// drawing uses, so an appearance or accent change makes a new picture. An
// opaque picture must be covered whole by draw.
QImage sprite(const QString &key, const QSizeF &size, double ratio, const std::function<void(QPainter &)> &draw,
              bool opaque = false);
// The pixel ratio a painter draws at.
double ratioOf(const QPainter &painter);
// Draws a sprite with its centre at centre, scaled and turned (degrees,
// clockwise) about it.
void drawSprite(QPainter &painter, const QImage &sprite, const QPointF &centre, double scale = 1,
                double degrees = 0);
// The glow or shadow of a shape: a blurred copy of it in colour, offset, made
// once per shape, colour and radius and reused for every frame.
void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 const QPointF &offset = {});

} // namespace Neon
} // namespace vellora
