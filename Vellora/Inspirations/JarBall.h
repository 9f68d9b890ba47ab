#pragma once

#include "Ball/FaceView.h"
#include "geometry/BallColor.h"
#include "geometry/JarLayout.h"

#include <QHash>
#include <QPixmap>
#include <QString>

#include <array>
#include <optional>

class QPainter;

namespace vellora {

// One idea in the jar as the jar is given it.
struct JarDot {
    QString id;
    halvero::BallColor color;
    QString title;
    bool operator==(const JarDot &) const = default;
};

// One ball of the idea jar: a shaded sphere with a small face. The jar draws
// every ball itself (hit tests are on circles, not widgets); this holds the
// ball's looks and its hop.
struct JarBall {
    // The hop's pose: y in diameters (positive is down), stretch about the
    // bottom centre.
    struct HopState {
        double y = 0;
        double stretchX = 1;
        double stretchY = 1;
        bool operator==(const HopState &) const = default;
    };

    static constexpr double hopSeconds = 1.0;
    static const std::array<std::optional<FidgetExpression>, 10> faces;

    // The resting face of a ball, from its first scatter fraction.
    static std::optional<FidgetExpression> expression(double pick);
    // The hop at t seconds after it began; rest before and after.
    static HopState hop(double t);

    JarDot dot;
    halvero::JarLayout::Ball ball;

    FaceView face(bool hover) const;
};

// Shaded spheres per colour and diameter, so a frame of many balls blits
// images instead of filling gradients; and each ball with its face over its
// sphere, drawn again only when its look changes (hover, colour, size, the
// face's ink of the current appearance).
class SphereSprites {
public:
    // The sprite, its centre at margin(diameter) from the top-left.
    const QPixmap &sprite(const halvero::BallColor &color, double diameter, double devicePixelRatio);
    // The ball with its face, laid out like sprite().
    const QPixmap &ball(const JarBall &ball, bool hover, double devicePixelRatio);
    static double margin(double diameter);
    void clear()
    {
        m_cache.clear();
        m_balls.clear();
    }
    int size() const { return int(m_cache.size()); }

private:
    struct Look {
        QString color;
        double diameter = 0;
        double pick = 0;
        double pick2 = 0;
        double devicePixelRatio = 1;
        bool hover = false;
        QRgb ink = 0;
        bool operator==(const Look &) const = default;
    };
    struct Drawn {
        Look look;
        QPixmap pixmap;
    };
    QHash<QString, QPixmap> m_cache;
    QHash<QString, Drawn> m_balls; // per idea id
};

} // namespace vellora
