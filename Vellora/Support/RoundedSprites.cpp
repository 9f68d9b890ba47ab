#include "Support/RoundedSprites.h"

#include "Support/ContinuousCorners.h"

#include <QPainter>

#include <cmath>

namespace vellora {

namespace {

bool whole(double value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

} // namespace

void RoundedSprites::fill(QPainter &painter, const QRectF &rect, double radius, const QColor &colour)
{
    // Copied at a plain scale of 2 and on whole device pixels, a sprite
    // blends bit for bit as the fill would; anywhere else it would be
    // resampled, and at a scale of 1 a translucent colour's antialiased
    // edge comes out a shade lighter.
    const QTransform &device = painter.deviceTransform();
    const double scale = device.m11();
    const QPointF corner = device.map(rect.topLeft());
    const bool copies = device.type() <= QTransform::TxScale && device.m22() == scale && scale == 2
        && whole(corner.x()) && whole(corner.y()) && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && painter.opacity() == 1 && painter.testRenderHint(QPainter::Antialiasing) && rect.width() > 0 && rect.height() > 0 && rect.width() * scale <= 4096
        && rect.height() * scale <= 4096;
    if (!copies) {
        painter.fillPath(continuousRoundedRect(rect, radius), colour);
        return;
    }
    const Key key{rect.width(), rect.height(), radius, colour.rgba64()};
    auto found = m_sprites.constFind(key);
    if (found == m_sprites.cend()) {
        // One spare pixel each way holds the antialiased edge of a size
        // that does not end on a whole pixel.
        QImage sprite(int(std::ceil(rect.width() * scale)) + 1, int(std::ceil(rect.height() * scale)) + 1,
                      QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        sprite.setDevicePixelRatio(scale);
        QPainter into(&sprite);
        into.setRenderHint(QPainter::Antialiasing);
        into.fillPath(continuousRoundedRect(QRectF(QPointF(0, 0), rect.size()), radius), colour);
        into.end();
        found = m_sprites.insert(key, sprite);
    }
    painter.drawImage(rect.topLeft(), *found);
}

} // namespace vellora
