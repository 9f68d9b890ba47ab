#pragma once

#include "Universe/AgedPictures.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>

class QPainter;

namespace vellora {

// Soft glows and small dots (sparks, heads, twinkling stars, record dots) as
// pictures kept per colour, size and quarter-pixel place. Drawing one is a
// copy with an opacity instead of a gradient fill of an antialiased path.
class GlintSprites {
public:
    enum class Shape {
        glow, // the colour at the centre fading to nothing at the radius
        dot,  // a disc of the colour
    };
    struct Glint {
        QPoint at; // top left, device pixels
        QImage sprite;
        double opacity = 1;
    };

    // A glint centred at `at` (points) on a device of `ratio` pixels per
    // point. The colour's own alpha is ignored; give it as the opacity.
    Glint make(Shape shape, const QColor &colour, double radius, QPointF at, double ratio, double opacity = 1);

    // Draws the glints that reach into `view` (points). Works in device
    // pixels, so each picture is copied, never resampled.
    static void draw(QPainter &painter, const QList<Glint> &glints, double ratio, const QRectF &view);

    qsizetype kept() const { return m_sprites.size(); }
    qint64 bytes() const { return m_sprites.bytes(); }
    void clear() { m_sprites.clear(); }
    // Marks the end of a frame: a moving glint leaves pictures at places it
    // will not take again for long; those no frame of the last two seconds
    // used are dropped.
    void frameDone() { m_sprites.frameDone(); }

    // Places per pixel and axis: a glow lands within an eighth of a pixel
    // of its place, a dot, whose edge is sharp, within a sixteenth; a
    // moving glint soon finds its pictures made.
    static constexpr int glowPhases = 4;
    static constexpr int dotPhases = 8;
    // More pictures than a frame needs; beyond it they are all made afresh.
    static constexpr qsizetype most = 8192;

private:
    AgedPictures m_sprites{most};
};

} // namespace vellora
