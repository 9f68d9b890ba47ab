#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

namespace halvero {

// The ball's body offset at one moment of a fidget.
struct Pose {
    double dy = 0;       // fractions of the drawn size, positive downwards
    double dx = 0;
    double rotation = 0; // degrees
    double squash = 1;   // vertical scale

    static Pose rest() { return {}; }
    // A squashed ball widens, a stretched one narrows.
    double scaleX() const { return 1 + (1 - squash) * 0.7; }
    bool operator==(const Pose &) const = default;
};

enum class Ease { linear, out, in, inOut, spring };
double applyEase(Ease ease, double x);

struct Track {
    struct Key {
        double t;
        double v;
        Ease ease;
    };
    double from = 0;
    QList<Key> keys;

    double sample(double t) const;
    double lastTime() const { return keys.isEmpty() ? 0 : keys.last().t; }
};

struct Tracks {
    Track dy;
    Track dx;
    Track rotation;
    Track squash{1, {}};
};

// The idle body animations of the ball, each with its face.
enum class BallFidget { bounce, shake, jelly, hop, yawn, lookAround };

struct BallFidgets {
    enum class Expression { joy, dizzy, wink, surprised, yawn, curious };

    static constexpr std::array<BallFidget, 6> allCases = {BallFidget::bounce, BallFidget::shake, BallFidget::jelly,
                                                          BallFidget::hop,    BallFidget::yawn,  BallFidget::lookAround};

    static const Tracks &tracks(BallFidget fidget);
    static double duration(BallFidget fidget);
    static Expression expression(BallFidget fidget) { return Expression(int(fidget)); }
    // The face stays a little longer than the body moves.
    static double expressionDuration(BallFidget fidget) { return duration(fidget) + 0.6; }
    static Pose pose(BallFidget fidget, double t);
    // Face units, x right and y down; only looking around has a gaze.
    static std::optional<QPointF> gaze(BallFidget fidget, double t);

    static QString rawValue(BallFidget fidget);
    static std::optional<BallFidget> fromRawValue(const QString &text);
};

} // namespace halvero
