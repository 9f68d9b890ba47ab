#pragma once

#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"

#include <QImage>
#include <QList>
#include <QPainterPath>

namespace vellora {

// The poop burst: every piece flies out as a poop emoji, squashes on landing,
// slides down leaving a smear, sits on a splat and fades; every sixth one
// gives off wavy stink lines.
class PoopView : public BurstEffect {
public:
    PoopView(const BalloonEggModel &model, QSizeF size, double pixelRatio = 1);

    void paint(QPainter &painter, double t) const override;

    // An 11-lobed blob with seeded lobe radii; the same seed gives the same outline.
    static QPainterPath splat(const QRectF &rect, int seed);
    // Three wavy strands rising from the bottom edge to the top; the wave
    // travels with t.
    static QPainterPath stink(const QRectF &rect, double t, double phase);

private:
    const BalloonEggModel &m_model;
    QSizeF m_size;
    // The emoji of each piece at its size, made once per burst.
    QList<QImage> m_sprites;
    // Each piece's splat, filled once per burst: a fill of its outline on
    // every frame cost more than all the emoji together.
    QList<QImage> m_splats;
    QList<QPointF> m_splatOrigins;
};

} // namespace vellora
