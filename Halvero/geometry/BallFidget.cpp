/*
 * Animates the ball from keyframes: each fidget has a set of tracks, built once, and a pose is
 * those tracks sampled at the time since the fidget began. The body pose and the gaze come from
 * separate tracks but share one end, which is derived from the last keys rather than stored.
 * Nothing is remembered between frames, so times may be asked for in any order. The enum value
 * doubles as the index into the track table and the name list.
 */
#include "geometry/BallFidget.h"

#include <algorithm>
#include <cmath>

namespace halvero {

// Every curve runs from 0 at x = 0 to 1 at x = 1. Spring passes 1 on the way, about 1.16 at x =
// 0.3, so a track can swing beyond its key's value.
double applyEase(Ease ease, double x)
{
    switch (ease) {
    case Ease::linear:
        return x;
    case Ease::out:
        return 1 - std::pow(1 - x, 3);
    case Ease::in:
        return x * x * x;
    case Ease::inOut:
        return x < 0.5 ? 4 * x * x * x : 1 - std::pow(2 - 2 * x, 3) / 2;
    case Ease::spring:
        // The last term lands the curve exactly on 1 at x = 1.
        return 1 - std::exp(-6 * x) * std::cos(10 * x) - 0.0020798503790770972 * x;
    }
    return x;
}

double Track::sample(double t) const
{
    double prevT = 0;
    double prevV = from;
    for (const Key &key : keys) {
        if (t < key.t) {
            const double p = std::clamp(prevT < key.t ? (t - prevT) / (key.t - prevT) : 1.0, 0.0, 1.0);
            return prevV + applyEase(key.ease, p) * (key.v - prevV);
        }
        prevT = key.t;
        prevV = key.v;
    }
    // Past the last key its value holds; a track without keys stays at its start value.
    return prevV;
}

namespace {

using E = Ease;

// Tracks not set here stay at rest. Those that are set end on their rest value, so the change to
// Pose::rest() afterwards does not jump.
Tracks makeTracks(BallFidget fidget)
{
    Tracks t;
    switch (fidget) {
    case BallFidget::bounce:
        t.dy.keys = {{0.1, 0, E::linear},  {0.36, -0.26, E::out}, {0.58, 0, E::in}, {0.8, -0.15, E::out},
                     {0.98, 0, E::in},     {1.12, -0.06, E::out}, {1.24, 0, E::in}};
        // The closing key repeats 1.0 only to stretch the fidget to 1.6, beyond the last dy key at
        // 1.24.
        t.squash.keys = {{0.1, 0.84, E::out},  {0.2, 1.1, E::out},   {0.36, 1.0, E::linear}, {0.58, 1.04, E::in},
                         {0.66, 0.86, E::out}, {0.8, 1.03, E::out},  {0.98, 1.02, E::in},    {1.04, 0.92, E::out},
                         {1.24, 1.0, E::linear}, {1.6, 1.0, E::spring}};
        break;
    case BallFidget::shake:
        t.rotation.keys = {{0.1, -13, E::out},  {0.24, 12, E::inOut}, {0.38, -10, E::inOut}, {0.52, 8, E::inOut},
                           {0.66, -5, E::inOut}, {0.8, 3, E::inOut},  {1.3, 0, E::spring}};
        t.dx.keys = {{0.1, -0.04, E::out}, {0.24, 0.04, E::inOut}, {0.38, -0.03, E::inOut}, {0.52, 0.02, E::inOut},
                     {0.9, 0, E::spring}};
        break;
    case BallFidget::jelly:
        t.squash.keys = {{0.14, 0.8, E::out}, {0.3, 1.14, E::out}, {1.2, 1.0, E::spring}};
        t.rotation.keys = {{0.3, 4, E::out}, {1.1, 0, E::spring}};
        break;
    case BallFidget::hop:
        t.squash.keys = {{0.12, 0.88, E::out}, {0.2, 1.14, E::out}, {0.4, 1.0, E::linear},
                         {0.5, 1.03, E::in},   {0.56, 0.84, E::out}, {1.1, 1.0, E::spring}};
        t.dy.keys = {{0.12, 0, E::linear}, {0.32, -0.3, E::out}, {0.54, 0, E::in}};
        break;
    case BallFidget::yawn:
        t.squash.keys = {{0.7, 1.1, E::inOut}, {1.5, 1.1, E::linear}, {1.9, 0.94, E::inOut}, {2.6, 1.0, E::spring}};
        t.rotation.keys = {{0.7, -6, E::inOut}, {1.5, -6, E::linear}, {2.4, 0, E::spring}};
        break;
    case BallFidget::lookAround:
        t.rotation.keys = {{0.35, -4, E::inOut}, {1.0, -4, E::linear}, {1.45, 4, E::inOut},
                           {2.1, 4, E::linear},  {2.5, 0, E::inOut}};
        break;
    }
    return t;
}

const Track &lookTrack()
{
    // The key times equal those of lookAround's rotation, so eyes and body turn together; change
    // both or neither.
    static const Track track{0, {{0.35, -0.85, E::inOut}, {1.0, -0.85, E::linear}, {1.45, 0.85, E::inOut},
                                 {2.1, 0.85, E::linear}, {2.5, 0, E::inOut}}};
    return track;
}

} // namespace

const Tracks &BallFidgets::tracks(BallFidget fidget)
{
    // Must follow the enum's order, because the lookup below is by enum value.
    static const std::array<Tracks, 6> all = {makeTracks(BallFidget::bounce), makeTracks(BallFidget::shake),
                                              makeTracks(BallFidget::jelly),  makeTracks(BallFidget::hop),
                                              makeTracks(BallFidget::yawn),   makeTracks(BallFidget::lookAround)};
    return all[size_t(fidget)];
}

double BallFidgets::duration(BallFidget fidget)
{
    const Tracks &t = tracks(fidget);
    return std::max({t.dy.lastTime(), t.dx.lastTime(), t.rotation.lastTime(), t.squash.lastTime()});
}

Pose BallFidgets::pose(BallFidget fidget, double t)
{
    // Written as a negated range so that a NaN time also gives the rest pose.
    if (!(t > 0 && t < duration(fidget)))
        return Pose::rest();
    const Tracks &tr = tracks(fidget);
    return {tr.dy.sample(t), tr.dx.sample(t), tr.rotation.sample(t), tr.squash.sample(t)};
}

std::optional<QPointF> BallFidgets::gaze(BallFidget fidget, double t)
{
    if (fidget != BallFidget::lookAround || !(t >= 0 && t < duration(fidget)))
        return std::nullopt;
    return QPointF(lookTrack().sample(t), -0.15);
}

QString BallFidgets::rawValue(BallFidget fidget)
{
    static const char *const names[] = {"bounce", "shake", "jelly", "hop", "yawn", "lookAround"};
    return QString::fromLatin1(names[int(fidget)]);
}

std::optional<BallFidget> BallFidgets::fromRawValue(const QString &text)
{
    for (BallFidget fidget : allCases)
        if (rawValue(fidget) == text)
            return fidget;
    return std::nullopt;
}

} // namespace halvero
