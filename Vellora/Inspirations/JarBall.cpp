/*
 * Works out how a ball looks and moves, and caches the pictures. hop() turns time into a pose by
 * running three keyframe tracks, and face() turns the ball's scatter fractions and hover state
 * into a FaceView. SphereSprites paints a shaded sphere per colour, size and pixel ratio, then
 * lays the face over it in a second picture kept per idea. Both pictures take their centre from
 * margin(), so face and sphere line up.
 */
#include "Inspirations/JarBall.h"

#include "Ball/BallSphere.h"
#include "Support/Theme.h"

#include <QPainter>

#include <cmath>

namespace vellora {

using E = FidgetExpression;

const std::array<std::optional<FidgetExpression>, 10> JarBall::faces = {
    std::nullopt, E::joy, E::wink, std::nullopt, E::curious, E::surprised, E::joy, E::dizzy, std::nullopt, E::yawn};

std::optional<FidgetExpression> JarBall::expression(double pick)
{
    // A pick of 0.47 gives 4, curious. The remainder of a negative number is negative in C++, so
    // -0.13 gives -2 and is moved up to 8, an empty entry.
    const int k = int(std::floor(pick * 10)) % 10;
    return faces[size_t(k < 0 ? k + 10 : k)];
}

namespace {

struct Step {
    double value;
    double seconds;
    bool spring = false;
};

// The eased curve between keyframes; a critically damped spring with a half
// second response for the steps that settle.
double track(std::initializer_list<Step> steps, double rest, double t)
{
    double from = rest;
    double start = 0;
    for (const Step &step : steps) {
        const double end = start + step.seconds;
        if (step.spring) {
            // Lets the spring run out past its nominal step, so it comes to
            // rest instead of snapping.
            const double omega = 2 * M_PI / 0.5;
            const double u = t - start;
            // At u = 0 this equals the previous value, so the curve joins without a jump. It
            // returns at once, so a spring has to be the last step of its track.
            return step.value + (from - step.value) * (1 + omega * u) * std::exp(-omega * u);
        }
        if (t < end) {
            const double u = (t - start) / step.seconds;
            // The ease starts and ends at zero speed. For the hop's y at t = 0.17, u is 0.5 and
            // eased 0.5, giving 0.05 - 0.8 * 0.5 = -0.35.
            const double eased = u * u * (3 - 2 * u);
            return from + (step.value - from) * eased;
        }
        from = step.value;
        start = end;
    }
    return from;
}

} // namespace

JarBall::HopState JarBall::hop(double t)
{
    if (t <= 0 || t >= hopSeconds)
        return {};
    HopState state;
    state.y = track({{0.05, 0.07}, {-0.75, 0.20}, {0, 0.17}, {-0.22, 0.12}, {0, 0.12}}, 0, t);
    // The steps are timed to the y track: the ball lands at 0.07 + 0.20 + 0.17 = 0.44 s, and the
    // squash to 0.90 starts at 0.07 + 0.12 + 0.25 = 0.44 s. Change them together.
    state.stretchY = track({{0.82, 0.07}, {1.10, 0.12}, {1.00, 0.25}, {0.90, 0.05}, {1.00, 0.20, true}}, 1, t);
    state.stretchX = track({{1.12, 0.07}, {0.94, 0.12}, {1.00, 0.25}, {1.08, 0.05}, {1.00, 0.20, true}}, 1, t);
    return state;
}

FaceView JarBall::face(bool hover) const
{
    FaceView view;
    view.mood = hover ? BallMood::happy : BallMood::idle;
    // For picks from 0 to 1 the gaze stays within 0.7 sideways and 0.4 up or down; a hovered ball
    // looks straight ahead.
    view.gaze = hover ? QPointF() : QPointF(1.4 * (ball.pick2 - 0.5), 0.8 * (ball.pick - 0.5));
    view.openness = 1;
    view.hovering = hover;
    view.level = 0;
    view.size = ball.diameter;
    view.ink = faceInk(dot.color, false);
    view.expression = hover ? std::nullopt : expression(ball.pick);
    view.typing = false;
    return view;
}

double SphereSprites::margin(double diameter)
{
    BallSphere sphere;
    sphere.size = diameter;
    // Must equal the shadowScale used in sprite(), or the room reserved here no longer fits the
    // shadow painted there.
    sphere.shadowScale = 0.45;
    const BallSphere::Shadow far = sphere.farShadow();
    const BallSphere::Shadow near = sphere.nearShadow();
    return diameter / 2 + std::max(far.radius + far.offset, near.radius + near.offset) + 1;
}

const QPixmap &SphereSprites::sprite(const halvero::BallColor &color, double diameter, double devicePixelRatio)
{
    // Diameters are keyed in quarter steps, so 40.0 and 40.1 both give 160 and share one sprite.
    const QString key = color.hex() + QLatin1Char('/') + QString::number(std::lround(diameter * 4))
        + QLatin1Char('/') + QString::number(devicePixelRatio);
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return *it;
    const double m = margin(diameter);
    const int side = int(std::ceil(2 * m * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the cache.
        QPainter painter(&pixmap);
        BallSphere sphere;
        sphere.alarm = false;
        sphere.size = diameter;
        sphere.color = color;
        sphere.shadowScale = 0.45;
        sphere.paint(painter, QPointF(m, m));
    }
    // The reference points into the hash, so it should be used before a later insert or clear()
    // can invalidate it.
    return *m_cache.insert(key, pixmap);
}

const QPixmap &SphereSprites::ball(const JarBall &ball, bool hover, double devicePixelRatio)
{
    const FaceView face = ball.face(hover);
    const double d = ball.ball.diameter;
    // Everything that changes the picture belongs in Look; a property left out would leave an
    // outdated ball on show.
    const Look look{ball.dot.color.hex(), d, ball.ball.pick, ball.ball.pick2, devicePixelRatio, hover, face.ink.rgba()};
    auto it = m_balls.find(ball.dot.id);
    if (it != m_balls.end() && it->look == look)
        return it->pixmap;
    // Ideas of months no longer shown: start over rather than grow.
    if (it == m_balls.end() && m_balls.size() >= 1000)
        m_balls.clear();
    const QPixmap &sphere = sprite(ball.dot.color, d, devicePixelRatio);
    QPixmap pixmap(sphere.size());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(QPointF(0, 0), sphere);
        const double m = margin(d);
        face.paint(painter, QPointF(m, m));
    }
    return m_balls.insert(ball.dot.id, {look, pixmap})->pixmap;
}

} // namespace vellora
