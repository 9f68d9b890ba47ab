#pragma once

#include <QHash>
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
    qint64 bytes() const;
    // Marks the end of a frame. A word on its orbit passes through many
    // sizes and comes back to them only after a turn: pictures no frame of
    // the last two seconds used are dropped rather than kept for it.
    void frameDone();

    // Rounds a point to the device pixel grid.
    static QPointF snapped(QPointF p, double ratio);

private:
    struct Entry {
        QImage image;
        QSizeF shown;     // points
        quint64 used = 0; // the frame that last drew it
    };
    const Entry &find(quint64 key, const std::function<Entry()> &make);

    QHash<quint64, Entry> m_sprites;
    quint64 m_frame = 0;
};

} // namespace vellora
