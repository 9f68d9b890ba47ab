#pragma once

#include <QColor>
#include <QConicalGradient>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QRegion>

#include <functional>

class QPainter;
class QPainterPath;
class QRectF;
class QPointF;
class QWidget;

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
// Cyan mix, accent, violet mix and back to cyan, clockwise from three
// o'clock, the whole sweep turned clockwise by degrees.
QConicalGradient angular(const QPointF &centre, double degrees = 0);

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
// Drops every picture sprite() and the shadows keep; what is being drawn
// keeps its own copy. For when the pages that draw them have gone.
void releaseSprites();
// The pixel ratio a painter draws at.
double ratioOf(const QPainter &painter);
// Draws a sprite with its centre at centre, scaled and turned (degrees,
// clockwise) about it.
void drawSprite(QPainter &painter, const QImage &sprite, const QPointF &centre, double scale = 1,
                double degrees = 0);
// Strokes the circle of diameter about centre with a pen of width in the
// colours of angular(centre, degrees), at opacity. On an image it computes
// each pixel's cover and colour from its distance and angle, touching only
// the ring's own pixels; elsewhere the painter strokes it.
void strokeRing(QPainter &painter, const QPointF &centre, double diameter, double width, double degrees = 0,
                double opacity = 1);
// Fills the disc of radius about centre, less the disc of hole, with a
// radial gradient of stops from centre (0) to radius (1), as a
// QRadialGradient(centre, radius, centre) fill shows it. On an image each
// pixel is worked out from its distance, in the painter's own colours;
// elsewhere the painter fills it.
void fillRadial(QPainter &painter, const QPointF &centre, double radius, double hole, const QGradientStops &stops);
// What lies under a moving widget, painted in its window's coordinates;
// false when it paints nothing (the widget is then drawn over whatever is
// beneath it).
using Backdrop = std::function<bool(QPainter &)>;
// Paints a moving widget: draw paints the region's part of the widget into
// frame (kept between frames, sized to the widget's pixels and cleared
// where region is), on a thread of Qt's pool when one is free, and the
// result is copied onto the widget in one plain image draw. With a
// backdrop, the frame starts from it instead of clear pixels and replaces
// the widget's pixels, so nothing beneath the widget needs painting (the
// widget is then marked opaque by its owner).
void paintFrame(QWidget &widget, QImage &frame, const QRegion &region, const std::function<void(QPainter &)> &draw,
                const Backdrop &backdrop = {});
// The kept picture of a moving widget, painted as paintFrame paints, which
// can also be drawn ahead of the widget's paint event on another thread,
// so that two widgets' frames are drawn at the same time.
class Frame {
public:
    // Draws region's part of the widget now, on the calling thread, for the
    // next paint event; the widget must not change until then.
    void prepare(const QWidget &widget, const QRegion &region, const std::function<void(QPainter &)> &draw,
                 const Backdrop &backdrop);
    // paintFrame, drawing only what prepare has not.
    void paint(QWidget &widget, const QRegion &region, const std::function<void(QPainter &)> &draw,
               const Backdrop &backdrop);
    // Drops what was drawn ahead, once its paint event is past.
    void forget();

private:
    QImage m_image;
    QRegion m_prepared;
    bool m_opaque = false;
};
// The glow or shadow of a shape: a blurred copy of it in colour, offset, made
// once per shape, colour and radius and reused for every frame.
void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 const QPointF &offset = {});

// Strokes an arc of the circle of diameter about centre with round caps, a
// pen of width in the colours of angular, starting at three o'clock and
// running clockwise for sweep degrees, arc and colours turned clockwise by
// degrees together. On an image it works out each pixel of the circle's
// band from its distance to the arc, as strokeRing does; elsewhere the
// painter strokes it.
void strokeArc(QPainter &painter, const QPointF &centre, double diameter, double width, double sweep,
               double degrees = 0, double opacity = 1);

} // namespace Neon
} // namespace vellora
