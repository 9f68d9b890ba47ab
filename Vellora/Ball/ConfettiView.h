#pragma once

#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"

#include <QImage>
#include <QList>
#include <QPointF>

namespace vellora {

// The confetti burst: a white flash, an expanding ring and small balls with
// faces that fly out, settle, sink and fade.
class ConfettiView : public BurstEffect {
public:
    ConfettiView(const BalloonEggModel &model, QSizeF size, double pixelRatio = 1);

    // The ball presets, then four brighter colours.
    static const QList<BallColor> &palette();

    void paint(QPainter &painter, double t) const override;
    bool drawsInBands() const override { return true; }

private:
    const BalloonEggModel &m_model;
    QSizeF m_size;
    // One picture of each piece's body and face, made once per burst, cut
    // to what it shows, with where the piece's centre falls on it.
    QList<QImage> m_sprites;
    QList<QPointF> m_centers;
};

} // namespace vellora
