#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace halvero {

// Every rule of the balloon easter egg that needs no window, clock or view.
// Progress is the balloon's fill level: 0 is the ball's own size, 1 bursts.
// All functions are pure: time comes in as seconds, randomness as a seed or a
// roll, so the same inputs pose the same frame on every machine.
struct BalloonEgg {
    static constexpr double holdToStart = 0.6;
    static constexpr double holdToBurst = 3.2;
    static constexpr double idleBeforeDeflate = 1.6;
    static constexpr double deflatePerSecond = 0.45;
    static constexpr double confettiHold = 5.0;
    static constexpr double lungeAt = 2.6;
    static constexpr double lungeDuration = 0.55;

    // The order is binding: pick() counts through it.
    enum class Effect { confetti, poop, kiss, zombie };
    static constexpr std::array<Effect, 4> allCases = {Effect::confetti, Effect::poop, Effect::kiss,
                                                       Effect::zombie};
    static QString rawValue(Effect effect);
    static std::optional<Effect> fromRawValue(const QString &text);
    // Seconds after the burst until the effect is over.
    static double duration(Effect effect);

    // One particle of the confetti, poop or kiss effect.
    struct Piece {
        double angle = 0;
        double speed = 0;
        double size = 0; // relative to the overlay
        int color = 0;   // index into the effect's palette
        double restX = 0;
        double restY = 0; // from the top, y down
        int face = 0;
        double spin = 0;
        double fadeDelay = 0;
        bool operator==(const Piece &) const = default;
    };

    // One walker of the zombie effect.
    struct Zombie {
        double angle = 0;
        double size = 0;
        double delay = 0;
        double speed = 0;
        double gait = 0;
        bool operator==(const Zombie &) const = default;
    };

    struct PiecePose {
        double x = 0;
        double y = 0;
        double scale = 0;
        double opacity = 0;
    };

    struct PoopPose {
        double x = 0;
        double y = 0;
        double angle = 0;
        double squash = 1;
        double opacity = 0;
    };

    static double inflate(double progress, double dt);
    static double diameter(double progress, double base, double screenDiagonal);
    static int mood(double progress);
    static double shake(double progress);
    static double redden(double progress);
    static Effect pick(std::optional<Effect> after, double roll);

    static QList<Piece> pieces(int count, int paletteSize, std::uint64_t seed);
    // x and y are fractions of the overlay; center is the burst point as such fractions.
    static PiecePose pose(const Piece &piece, double t, double cx, double cy, double aspect);
    static PoopPose poopPose(const Piece &piece, double t, double cx, double cy);

    static QList<Zombie> zombies(int count, std::uint64_t seed);
    static double zombieDistance(const Zombie &zombie, double t);
    static double lungeScale(double t);
};

} // namespace halvero
