#pragma once

#include "Universe/AgedPictures.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace vellora {

// The words' halos and labels made ahead at the size they are shown, so a
// frame copies each at whole device pixels instead of resampling a large
// picture for every word. Sizes are rounded to steps too small to see; a
// word growing or shrinking on its orbit passes through a few dozen of them.
class NodeSprites {
public:
    struct Sprite {
        QImage image;
        QPointF at; // top left, on a device pixel
        bool isNull() const { return image.isNull(); }
    };

    // The picture a sprite is made from, asked for only when none of that
    // size is kept yet.
    using Source = std::function<const QImage *()>;

    // A resting (or fully focused) word's halo: the source scaled to a
    // circle of radius H around p. A node keeps its pictures until clear().
    Sprite halo(int node, bool focused, QPointF p, double H, double ratio, const Source &source);
    // A word's label: the source scaled by `scale` (points per source
    // pixel), centred on x with its top at `top`.
    Sprite label(int node, bool bold, double x, double top, double scale, double ratio, const Source &source);
    void clear() { m_sprites.clear(); }
    qsizetype size() const { return m_sprites.size(); }
    qint64 bytes() const { return m_sprites.bytes(); }
    // Marks the end of a frame: a word on its orbit leaves pictures at sizes
    // it comes back to only after a turn.
    void frameDone() { m_sprites.frameDone(); }

    // Rounds a point to the device pixel grid.
    static QPointF snapped(QPointF p, double ratio);

private:
    // Beyond this many pictures the oldest galaxy positions are forgotten.
    AgedPictures m_sprites{4096};
};

} // namespace vellora
