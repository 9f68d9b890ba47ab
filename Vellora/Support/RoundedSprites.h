#pragma once

#include <QHash>
#include <QImage>

class QColor;
class QPainter;
class QRectF;

namespace vellora {

// Fills continuous rounded rectangles that a view draws many times over in
// the same size and colour (a month page's chip bars and chip fills): each
// is rasterised once into a sprite and then copied, which costs a fraction
// of filling its path again. The copy blends exactly as the path fill does;
// where it could not be placed on whole device pixels the path is filled.
class RoundedSprites {
public:
    void fill(QPainter &painter, const QRectF &rect, double radius, const QColor &colour);

    int size() const { return int(m_sprites.size()); }

private:
    struct Key {
        double width;
        double height;
        double radius;
        quint64 colour;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.width, key.height, key.radius, key.colour);
    }

    QHash<Key, QImage> m_sprites;
};

} // namespace vellora
