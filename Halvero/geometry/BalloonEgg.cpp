/*
 * Computes the balloon's look while it fills, the choice of effect at the burst, and the poses of
 * the particles and walkers that follow. Scattered items are generated once from a seed; the pose
 * functions then derive each frame from an item and the seconds since the burst, so nothing
 * accumulates between frames. Only the fill level is stepped, with the caller handing the previous
 * value back in.
 */
#include "geometry/BalloonEgg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvero {

namespace {

// NaN clamps to 0, so a broken clock never blows the balloon up.
double clamp01(double x)
{
    if (!(x > 0))
        return 0;
    return x < 1 ? x : 1;
}

// A 64-bit linear congruential generator (Knuth's MMIX constants): tiny,
// and the same sequence on every machine, which the effects' looks rely on.
class Draws {
public:
    explicit Draws(std::uint64_t state) : m_state(state) {}
    double next()
    {
        // The unsigned product wraps at 64 bits, which is the generator's modulus.
        m_state = m_state * 0x5851f42d4c957f2dULL + 0x14057b7ef767814fULL;
        // The upper 53 bits fill a double's precision exactly, giving a value from 0 up to but
        // excluding 1.
        return double(m_state >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t m_state;
};

// Ease-out with overshoot: 0 at the burst, about 1.07 near 0.34 s, 1 from 0.55 s.
double flyOut(double t)
{
    const double u = t / 0.55;
    // Holding b at 0 after the flight pins the curve to 1.
    const double b = u < 1 ? u - 1 : 0;
    return 1 + 2.4 * b * b * b + 1.4 * b * b;
}

// Starts the moment flyOut() has settled, so the slow drift continues from the resting place.
double sinking(double t) { return t >= 0.55 ? 0.012 * (t - 0.55) : 0; }

double fadeOut(const BalloonEgg::Piece &piece, double t)
{
    // The latest fade starts just before 5.8 s and ends before 6.76 s, inside the 6.96 s that
    // confetti and poop last.
    return clamp01((t - (BalloonEgg::confettiHold + 0.8 * piece.fadeDelay)) / 0.96);
}

} // namespace

QString BalloonEgg::rawValue(Effect effect)
{
    switch (effect) {
    case Effect::confetti:
        return QStringLiteral("confetti");
    case Effect::poop:
        return QStringLiteral("poop");
    case Effect::kiss:
        return QStringLiteral("kiss");
    case Effect::zombie:
        return QStringLiteral("zombie");
    }
    return {};
}

std::optional<BalloonEgg::Effect> BalloonEgg::fromRawValue(const QString &text)
{
    for (Effect effect : allCases)
        if (rawValue(effect) == text)
            return effect;
    return std::nullopt;
}

double BalloonEgg::duration(Effect effect)
{
    switch (effect) {
    case Effect::confetti:
    case Effect::poop:
        return 6.96;
    case Effect::kiss:
        return 4.6;
    case Effect::zombie:
        return 5.2;
    }
    return 0;
}

// Filling slows as the balloon grows. The cap makes 1 the exact value at which it is full, however
// long the frame was.
double BalloonEgg::inflate(double progress, double dt)
{
    const double rate = (1.25 - 0.5 * clamp01(progress)) / (1.02 * holdToBurst);
    return std::min(progress + dt * rate, 1.0);
}

double BalloonEgg::diameter(double progress, double base, double screenDiagonal)
{
    const double p = clamp01(progress);
    if (p == 0)
        return base;
    // Grows by a ratio rather than a fixed amount, ending at 1.05 screen diagonals. With base 100
    // and diagonal 2000, half progress gives about 360. The base must be above 0.
    return base * std::pow(1.05 * screenDiagonal / base, std::pow(p, 1.25));
}

int BalloonEgg::mood(double progress)
{
    if (progress < 0.12)
        return 0;
    if (progress < 0.35)
        return 1;
    if (progress < 0.6)
        return 2;
    if (progress < 0.85)
        return 3;
    return 4;
}

double BalloonEgg::shake(double progress) { return progress < 0.55 ? 0 : (progress - 0.55) / 0.45 * 0.012; }

double BalloonEgg::redden(double progress) { return 0.75 * clamp01((progress - 0.3) / 0.7); }

// Leaves out the given effect, so it cannot come twice in a row; without one all four compete.
// After poop, a roll of 0.5 gives floor(1.5) = 1 among confetti, kiss and zombie: kiss.
BalloonEgg::Effect BalloonEgg::pick(std::optional<Effect> after, double roll)
{
    std::array<Effect, 4> candidates{};
    int n = 0;
    for (Effect effect : allCases)
        if (effect != after)
            candidates[n++] = effect;
    const double scaled = std::floor(roll * n);
    // Limited before the conversion to int, so a NaN roll picks the first and a roll of 1 the
    // last.
    const int index = !(scaled > 0) ? 0 : scaled >= n - 1 ? n - 1 : int(scaled);
    return candidates[index];
}

QList<BalloonEgg::Piece> BalloonEgg::pieces(int count, int paletteSize, std::uint64_t seed)
{
    QList<Piece> result;
    if (count <= 0)
        return result;
    result.reserve(count);
    // A palette of fewer than two colours always yields index 0 and avoids a modulo by zero.
    const int modulus = paletteSize >= 2 ? paletteSize : 1;
    Draws draws(seed + 0x9e3779b97f4a7c15ULL);
    for (int i = 0; i < count; ++i) {
        Piece piece;
        // Each piece takes eight draws in this order; adding, dropping or swapping one changes the
        // look for every seed.
        piece.angle = 2 * std::numbers::pi * draws.next();
        // The power favours small pieces: a draw of 0.5 gives about 0.036 in a range of 0.018 to
        // 0.128.
        piece.size = 0.018 + 0.11 * std::pow(draws.next(), 2.6);
        piece.restX = 0.04 + 0.92 * draws.next();
        piece.restY = 0.05 + 0.9 * draws.next();
        piece.speed = 0.6 + 1.4 * draws.next();
        piece.face = int(8 * draws.next());
        piece.spin = 50 * (draws.next() - 0.5);
        piece.fadeDelay = draws.next();
        piece.color = i % modulus;
        result.append(piece);
    }
    return result;
}

BalloonEgg::PiecePose BalloonEgg::pose(const Piece &piece, double t, double cx, double cy, double)
{
    const double ease = flyOut(t);
    // Pops up to 1.15 at 0.18 s and settles at 1 by 0.32 s.
    double pop = 1;
    if (t < 0.18)
        pop = 1.15 * t / 0.18;
    else if (t < 0.32)
        pop = 1.15 - 0.15 * (t - 0.18) / 0.14;
    const double a = fadeOut(piece, t);
    return {cx + (piece.restX - cx) * ease, cy + (piece.restY - cy) * ease + sinking(t), pop * (1 - 0.35 * a), 1 - a};
}

BalloonEgg::PoopPose BalloonEgg::poopPose(const Piece &piece, double t, double cx, double cy)
{
    const double ease = flyOut(t);
    // Larger pieces slide faster: size 0.1 moves 0.016 of the height per second after 0.8 s.
    const double slide = std::max(t - 0.8, 0.0) * (0.004 + 0.12 * piece.size);
    // The splat begins at 0.5 s, when the spin below also stops: down to 0.65 in 0.12 s, then back
    // to 1 in 0.18 s.
    const double s = t - 0.5;
    double squash = 1;
    if (s < 0)
        squash = 1;
    else if (s < 0.12)
        squash = 1 - 0.35 * s / 0.12;
    else if (s < 0.3)
        squash = 0.65 + 0.35 * (s - 0.12) / 0.18;
    return {cx + (piece.restX - cx) * ease, cy + (piece.restY - cy) * ease + sinking(t) + slide,
            std::min(t, 0.5) * piece.spin, squash, 1 - fadeOut(piece, t)};
}

QList<BalloonEgg::Zombie> BalloonEgg::zombies(int count, std::uint64_t seed)
{
    QList<Zombie> result;
    if (count <= 0)
        return result;
    result.reserve(count);
    Draws draws(seed + 0x2545f4914f6cdd1dULL);
    for (int i = 0; i < count; ++i) {
        Zombie zombie;
        // Each walker keeps to the first 70 % of its own sector, so neighbours never share a
        // direction. With four, walker 1 stands between 90 and 153 degrees.
        zombie.angle = 2 * std::numbers::pi * (i + 0.7 * draws.next()) / count;
        zombie.size = 0.07 + 0.06 * draws.next();
        zombie.delay = 0.5 + 0.9 * draws.next();
        zombie.speed = 0.22 + 0.2 * draws.next();
        zombie.gait = 5 + 4 * draws.next();
        result.append(zombie);
    }
    return result;
}

double BalloonEgg::zombieDistance(const Zombie &zombie, double t)
{
    // Until its delay has passed a walker waits at 0.04; afterwards the squared term makes it
    // speed up.
    const double x = std::max(t - zombie.delay, 0.0);
    return 0.04 + 0.4 * zombie.speed * x + 0.9 * zombie.speed * x * x;
}

double BalloonEgg::lungeScale(double t)
{
    if (t <= lungeAt)
        return 1;
    // Accelerates from 1 to 8 and stays there once the lunge is over.
    return 1 + 7 * std::pow(std::min((t - lungeAt) / lungeDuration, 1.0), 2.2);
}

} // namespace halvero
