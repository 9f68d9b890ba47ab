#pragma once

#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>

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
    // One piece's stink lines of this frame, drawn ahead.
    struct Layer {
        qsizetype piece = 0;
        QPen pen;
        QPainterPath path;
        QPointF at;
        QImage image;
    };

    void turnLanded(qsizetype piece, double angle) const;
    void drawPiece(QPainter &painter, qsizetype index, const BalloonEgg::Piece &piece, const BalloonEgg::PoopPose &pose,
                   double t, const Layer *stink) const;
    QList<Layer> stinkLayers(const QList<BalloonEgg::PoopPose> &poses, double t) const;

    const BalloonEggModel &m_model;
    QSizeF m_size;
    double m_pixelRatio;
    // The emoji of each piece at its size, made once per burst.
    QList<QImage> m_sprites;
    // Each piece's splat, filled once per burst: a fill of its outline on
    // every frame cost more than all the emoji together.
    QList<QImage> m_splats;
    QList<QPointF> m_splatOrigins;
    // Each piece's emoji turned to the angle it lands at, made on its first
    // frame at rest: turning the emoji on every frame cost most of the frame.
    mutable QList<QImage> m_landed;
    mutable QList<QPointF> m_landedOrigins;
};

} // namespace vellora
