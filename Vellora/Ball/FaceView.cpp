/*
 * Draws a two-eyed face by choosing a small mark description for each eye and for the mouth, then
 * painting each mark about the centre of its slot. paint() works out the unit scale, the gaze
 * shift and the blink factor once per call, and takes its marks from the expression tables when
 * showsExpression() holds and from the mood tables otherwise. The tables hold sizes in face units,
 * which draw() turns into painter units while choosing between a filled and a stroked shape. The
 * static shape functions depend on their rectangle and flag alone.
 */
#include "FaceView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellora {

namespace {

// One mark of the face, sized in face units and centred in its slot.
struct Mark {
    enum class Kind { none, capsule, ellipse, arc, smile, wave, chevronRight, chevronLeft, grin };
    Kind kind = Kind::none;
    double w = 0;
    double h = 0;
    double stroke = 0;  // face units; 0 = filled
    double opacity = 1;
    double dy = 0;      // moved down by this many units
    // Set for the dizzy chevrons alone; other strokes keep a mitre join.
    bool roundJoins = false;
};

using K = Mark::Kind;

Mark capsule(double w, double h, double opacity = 1, double dy = 0) { return {K::capsule, w, h, 0, opacity, dy}; }
Mark ellipse(double w, double h, double dy = 0) { return {K::ellipse, w, h, 0, 1, dy}; }
Mark arc(double w, double h, double stroke) { return {K::arc, w, h, stroke}; }
Mark smile(double w, double h, double stroke, double opacity = 1) { return {K::smile, w, h, stroke, opacity}; }
Mark wave(double w, double h, double stroke, double opacity) { return {K::wave, w, h, stroke, opacity}; }

Mark moodEye(const FaceView &f, bool left)
{
    // Typing is tested before the mood, so while it is on the eyes look the same in every mood.
    if (f.typing)
        return capsule(6.5, 8.5);
    switch (f.mood) {
    case BallMood::idle:
        return capsule(6, f.hovering ? 13 : 11.5);
    case BallMood::listening:
        // The eye grows with the level: 0 gives a height of 12 and 1 gives 15. The level is not
        // clamped here, so its range is up to whoever sets it.
        return capsule(6.5, 12 + 3 * f.level);
    case BallMood::thinking:
        return capsule(9, 3);
    case BallMood::asking:
        return left ? capsule(6, 9) : capsule(6, 13);
    case BallMood::happy:
        return arc(9, 3, 3);
    case BallMood::confused:
        return left ? capsule(6, 11) : capsule(9, 3);
    case BallMood::alert:
        return ellipse(8, 8);
    case BallMood::sleeping:
        return capsule(9, 2.5, 0.85, 3);
    }
    // Reached only by a value outside the cases above; the empty mark has kind none, which draw()
    // skips.
    return {};
}

Mark moodMouth(const FaceView &f)
{
    switch (f.mood) {
    case BallMood::idle:
        return f.hovering ? smile(8, 2.6, 2, 0.8) : Mark{};
    case BallMood::happy:
        return smile(10, 3.5, 2.4);
    case BallMood::confused:
        return wave(9, 2.4, 2, 0.8);
    case BallMood::alert:
        return ellipse(5, 5);
    default:
        return {};
    }
}

Mark expressionEye(FidgetExpression e, bool left)
{
    switch (e) {
    case FidgetExpression::joy:
        return arc(9, 3.4, 3);
    case FidgetExpression::dizzy:
        // The left eye points right and the right eye points left, so the two tips face each
        // other.
        return {left ? K::chevronRight : K::chevronLeft, 6, 8, 2.4, 1, 0, true};
    case FidgetExpression::wink:
        // The left eye stays open and the right one closes to an arc; left means the slot with the
        // smaller x.
        return left ? capsule(6, 12) : arc(9, 3.4, 3);
    case FidgetExpression::surprised:
        return ellipse(8.5, 8.5);
    case FidgetExpression::yawn:
        return capsule(9, 2.6, 1, 1.5);
    case FidgetExpression::curious:
        return capsule(6.5, 13);
    }
    return {};
}

Mark expressionMouth(FidgetExpression e)
{
    switch (e) {
    case FidgetExpression::joy:
        // The stroke is left at 0, which sends the grin down the filled branch of draw().
        return {K::grin, 11, 3};
    case FidgetExpression::dizzy:
        return wave(10, 2.6, 2, 0.85);
    case FidgetExpression::wink:
        return smile(9, 3, 2.2);
    case FidgetExpression::surprised:
        return ellipse(5, 6);
    case FidgetExpression::yawn:
        return ellipse(7, 8, 1);
    case FidgetExpression::curious:
        return ellipse(3.2, 3.2);
    }
    return {};
}

void draw(QPainter &p, const Mark &m, QPointF center, double u, double blink, const QColor &ink)
{
    if (m.kind == K::none)
        return;
    p.save();
    // Moving the origin to the slot first makes the blink squash the mark about its own centre.
    // With the scale first, the slot's y would shrink too and the eyes would slide while blinking.
    p.translate(center.x(), center.y() + m.dy * u);
    p.scale(1, blink);
    const QRectF rect(-m.w * u / 2, -m.h * u / 2, m.w * u, m.h * u);
    QColor colour = ink;
    // Opacity multiplies the ink's own alpha: ink at 0.5 with a mark at 0.8 paints at 0.4.
    colour.setAlphaF(ink.alphaF() * m.opacity);
    if (m.stroke == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        switch (m.kind) {
        case K::capsule: {
            // Half the shorter side rounds the ends fully, whether the capsule stands or lies: 6
            // by 11.5 gets a radius of 3 units.
            const double radius = std::min(rect.width(), rect.height()) / 2;
            p.drawRoundedRect(rect, radius, radius);
            break;
        }
        case K::grin:
            p.drawPath(FaceView::grinShape(rect));
            break;
        default:
            p.drawEllipse(rect);
        }
    } else {
        QPen pen(colour, m.stroke * u, Qt::SolidLine, Qt::RoundCap, m.roundJoins ? Qt::RoundJoin : Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (m.kind) {
        case K::arc:
            p.drawPath(FaceView::arcShape(rect, true));
            break;
        case K::smile:
            p.drawPath(FaceView::arcShape(rect, false));
            break;
        case K::wave:
            p.drawPath(FaceView::waveShape(rect));
            break;
        case K::chevronRight:
        case K::chevronLeft:
            p.drawPath(FaceView::chevronShape(rect, m.kind == K::chevronRight));
            break;
        default:
            break;
        }
    }
    p.restore();
}

} // namespace

// A quadratic curve gets only halfway to its control point, so the control lies one full height
// beyond the rectangle to make the curve touch the edge. With top 0 and height 3, the ends are at
// y 3, the control at -3 and the peak at 0.
QPainterPath FaceView::arcShape(const QRectF &r, bool cap)
{
    QPainterPath path;
    if (cap) {
        path.moveTo(r.left(), r.bottom());
        path.quadTo(QPointF(r.center().x(), r.top() - r.height()), QPointF(r.right(), r.bottom()));
    } else {
        path.moveTo(r.left(), r.top());
        path.quadTo(QPointF(r.center().x(), r.bottom() + r.height()), QPointF(r.right(), r.top()));
    }
    return path;
}

// The angle runs to 3 pi across the width, which is one and a half periods. With 24 steps the
// extremes fall exactly on points 4, 12 and 20, so the polyline reaches the full height.
QPainterPath FaceView::waveShape(const QRectF &r)
{
    QPainterPath path;
    for (int i = 0; i <= 24; ++i) {
        const QPointF point(r.left() + r.width() * i / 24,
                            r.center().y() + r.height() / 2 * std::sin(3 * std::numbers::pi * i / 24));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

QPainterPath FaceView::chevronShape(const QRectF &r, bool pointsRight)
{
    QPainterPath path;
    if (pointsRight) {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
    } else {
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left(), r.center().y());
        path.lineTo(r.right(), r.bottom());
    }
    return path;
}

// Flat along the top, with the control point one height below the rectangle so that the curve just
// touches the bottom edge.
QPainterPath FaceView::grinShape(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.top());
    path.quadTo(QPointF(r.center().x(), r.bottom() + r.height()), QPointF(r.left(), r.top()));
    path.closeSubpath();
    return path;
}

double FaceView::blinkFactor() const
{
    // The floor keeps a closed eye visible as a thin line: an eye 12 units high shrinks to 1.44,
    // not to nothing.
    const double blink = std::max(openness, 0.12);
    // showsExpression() has checked that the optional holds a value, so it may be dereferenced
    // here. Only the two wide-eyed expressions blink.
    if (showsExpression())
        return (*expression == FidgetExpression::surprised || *expression == FidgetExpression::curious) ? blink : 1;
    // While typing, moodEye() draws open capsules whatever the mood, so the moods with narrow or
    // curved eyes must not stop the blink then.
    if (!typing && (mood == BallMood::happy || mood == BallMood::sleeping || mood == BallMood::thinking))
        return 1;
    return blink;
}

void FaceView::paint(QPainter &p, QPointF center) const
{
    const double u = size / 56;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The eyes and the mouth both hang off this origin, so a gaze of (1, 1) moves the whole face 5
    // units right and 4 down.
    const QPointF origin = center + QPointF(5 * u * gaze.x(), 4 * u * gaze.y());
    const double k = blinkFactor();
    const bool expressive = showsExpression();
    for (bool left : {true, false}) {
        const QPointF slot = origin + QPointF((left ? -12 : 12) * u, -3 * u);
        draw(p, expressive ? expressionEye(*expression, left) : moodEye(*this, left), slot, u, k, ink);
    }
    const QPointF mouthCentre = origin + QPointF(0, 12 * u);
    // showsExpression() is false while typing, so this branch mainly keeps the mood's mouth away.
    // Each mouth gets a blink factor of 1, as only eyes close.
    if (typing)
        draw(p, capsule(5, 2, 0.85), mouthCentre, u, 1, ink);
    else if (expressive)
        draw(p, expressionMouth(*expression), mouthCentre, u, 1, ink);
    else
        draw(p, moodMouth(*this), mouthCentre, u, 1, ink);
    p.restore();
}

} // namespace vellora
