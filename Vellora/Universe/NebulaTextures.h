#pragma once

#include "geometry/BallColor.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

namespace vellora {

// The two expensive pictures behind the galaxy, tinted by the ball colour:
// a spiral disk and a star field with a faint diagonal band. Built off the
// main thread, immutable once made; the same colour and size always give the
// same bytes.
class NebulaTextures {
public:
    using BallColor = halvero::BallColor;

    // Knuth's MMIX linear congruential generator: the pictures' only source
    // of chance, so they repeat exactly.
    struct Random {
        quint64 state;
        double u();
        // Bell-shaped in −1…1 from four draws.
        double gauss();
    };

    static constexpr int diskPixels = 1024;
    static constexpr double starScale = 1.5; // pixels per point of the star field

    const QImage &disk() const { return m_disk; }
    const QImage &stars() const { return m_stars; }
    const QString &key() const { return m_key; }

    // The colour's hex and the size in 200-point buckets: resizing within a
    // bucket keeps the textures.
    static QString key(const BallColor &ball, QSizeF size);
    // The star field's size in points: the canvas rounded up to whole
    // buckets, at least 400 × 400.
    static QSizeF starField(QSizeF size);
    // Null when a bitmap cannot be made.
    static std::shared_ptr<const NebulaTextures> make(const BallColor &ball, QSizeF size);

    static QImage makeDisk(const BallColor &ball, int px);
    static QImage makeStars(double width, double height);

private:
    QImage m_disk;
    QImage m_stars;
    QString m_key;
};

} // namespace vellora
