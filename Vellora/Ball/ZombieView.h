#pragma once

#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"

#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <optional>

namespace vellora {

// One zombie: a green ball with reaching arms, rot patches, a stitched scar,
// a rolling eye and an X eye, and a drooling mouth. Laid out for a 56-point
// ball and scaled by diameter / 56; t drives the arms, pupil and drool.
struct ZombieBall {
    double diameter = 56;
    double t = 0;
    bool reaching = true;

    static BallColor skin();
    void paint(QPainter &painter, QPointF center) const;

    // True when the opaque body, centred at the origin and mapped by
    // toDevice, covers every pixel of `pixels` (device pixels).
    bool covers(const QTransform &toDevice, const QRectF &pixels) const;

private:
    // True when the body covers all that the painter can show (the painter
    // placed at the ball's centre): then the arms behind it are not drawn.
    bool hidesAll(const QPainter &painter) const;
};

// The zombie burst: a green flash, walkers that come at the viewer, a big
// zombie that groans and lunges, and the screen cracking like glass.
class ZombieView : public BurstEffect {
public:
    ZombieView(const BalloonEggModel &model, QSizeF size, double pixelRatio = 1);

    void paint(QPainter &painter, double t) const override;

    // Jagged cracks spreading from the rectangle's centre; equal seeds and
    // progress give equal paths.
    static QPainterPath cracks(const QRectF &rect, int seed, double progress);

private:
    // What is drawn over the walkers: the lunging zombie, the cracks and
    // the white flash, each when present.
    struct Front {
        std::optional<ZombieBall> zombie;
        QTransform pose;
        double opacity = 1;
        double cracks = 0;
        QColor flash;
    };

    void drawCracks(const QPainterPath &path) const;
    void drawLunging(QPainter &painter, const QTransform &pose, const ZombieBall &zombie, double opacity) const;
    void drawFront(QPainter &painter, const Front &front) const;
    bool drawFrontInBands(QPainter &painter, const Front &front) const;
    // The device pixels of the lunging zombie's layer on the screen.
    QRect lungeRect(const QTransform &pose, const ZombieBall &zombie) const;
    void sizeLunge(const QRect &layer) const;

    const BalloonEggModel &m_model;
    QSizeF m_size;
    double m_pixelRatio;
    // The cracks as last drawn, for their growth; once fully grown they
    // stay put for two seconds and are not drawn again.
    mutable QImage m_cracks;
    mutable QPointF m_cracksAt;
    mutable double m_cracksProgress = -1;
    // The lunging zombie of the frame being drawn, kept for its memory.
    mutable QImage m_lunge;
};

} // namespace vellora
