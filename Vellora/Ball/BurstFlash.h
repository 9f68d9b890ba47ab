#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace vellora {

// The moment a balloon bursts: a tinted flash over the whole overlay that
// fades within 0.35 s and a ring that races from the burst point past the
// corners, thinning and fading within 0.7 s. Linear in t, no easing.
// Given a painter in Source mode, the flash (or clear pixels after it) is
// laid as the frame's first layer and the painter is left in SourceOver.
struct BurstFlash {
    double t = 0;
    QSizeF size;
    QPointF center;
    QColor flash;
    QColor ring;
    // The flash's opacity at t = 0.
    double flashPeak = 0.5;

    void paint(QPainter &painter) const;
};

// One burst effect drawn at a time since its burst. The effect may prepare
// sprites of its pieces' fixed looks once, when it is made. Its paint starts
// with its BurstFlash, which lays the first layer of a frame the overlay did
// not clear.
class BurstEffect {
public:
    virtual ~BurstEffect() = default;
    virtual void paint(QPainter &painter, double t) const = 0;
    // Whether paint may run on several threads at once, each painting a band
    // of the frame: true for an effect that changes nothing while it paints.
    virtual bool drawsInBands() const { return false; }
};

} // namespace vellora
