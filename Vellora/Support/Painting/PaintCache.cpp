#include "Support/Painting/PaintCache.h"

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
    painter.drawImage(QPointF(0, 0), m_picture);
}

} // namespace vellora
