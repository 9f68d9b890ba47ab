#pragma once

#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>

namespace vellora {

// The kiss burst: a pink flash, hearts that rise and sway, big glossy lips
// that pop up and smack twice, and "mua~" beside them; all fade out over the
// effect's last 0.7 s.
class KissView : public BurstEffect {
public:
    KissView(const BalloonEggModel &model, QSizeF size, double pixelRatio = 1);

    static const QList<QColor> &hearts();

    void paint(QPainter &painter, double t) const override;
    bool drawsInBands() const override { return true; }

    // The upper or lower lip in a rectangle; the two meet along a wavy line.
    static QPainterPath lipsShape(const QRectF &rect, bool upper);
    // Six short strokes: the lips' creases.
    static QPainterPath lipCreases(const QRectF &rect);
    // A filled heart filling the rectangle.
    static QPainterPath heartShape(const QRectF &rect);
    // The lips' scale at t: a pop to 1.12, settling at 1, then two smacks.
    static double lipsScale(double t);

private:
    const BalloonEggModel &m_model;
    QSizeF m_size;
    // The lips with their soft shadow and highlight, blurred once per burst.
    QImage m_lips;
};

} // namespace vellora
