#include "Support/Painting/PaintCache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vellora {

void PaintCache::draw(QPainter &painter, const QWidget &widget, const QString &key,
                      const std::function<void(QPainter &)> &paint)
{
    // The ratio of the device really painted on: a widget rendered into a
    // doubled image reports its screen's ratio, not the image's.
    const QTransform &device = painter.deviceTransform();
    const double ratio = std::max(1.0, std::hypot(device.m11(), device.m12()));
    const QSize pixels = (QSizeF(widget.size()) * ratio).toSize();
    if (m_picture.isNull() || key != m_key || m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_key = key;
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        p.setFont(widget.font());
        paint(p);
    }
    drawPicture(painter, m_picture);
}

void PaintCache::drawPicture(QPainter &painter, const QImage &picture)
{
    // Rows at a time: Qt's raster engine splits taller fills over its pool.
    constexpr int strip = 32;
    const QRegion clip = painter.paintEngine() ? painter.paintEngine()->systemClip() : QRegion();
    const QTransform &device = painter.deviceTransform();
    const double ratio = picture.devicePixelRatio();
    const bool whole = device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
    if (clip.isEmpty() || painter.hasClipping() || device.type() > QTransform::TxScale || device.m11() != ratio
        || device.m22() != ratio || !whole) {
        painter.drawImage(QPointF(0, 0), picture);
        return;
    }
    const QPoint origin(int(device.dx()), int(device.dy()));
    for (const QRect &part : clip) {
        const QRect inPicture = part.translated(-origin) & picture.rect();
        for (int top = inPicture.top(); top <= inPicture.bottom(); top += strip) {
            const QRect rows(inPicture.left(), top, inPicture.width(), std::min(strip, inPicture.bottom() + 1 - top));
            // The rows themselves, not a copy: drawn at the same place
            // they are the same pixels.
            QImage piece(picture.constScanLine(rows.top()) + qsizetype(rows.left()) * (picture.depth() / 8),
                         rows.width(), rows.height(), picture.bytesPerLine(), picture.format());
            piece.setDevicePixelRatio(ratio);
            painter.drawImage(QPointF(rows.topLeft()) / ratio, piece);
        }
    }
}

} // namespace vellora
