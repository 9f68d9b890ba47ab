#include "BurstFlash.h"

#include <QPainter>

#include <cmath>

namespace vellora {

void BurstFlash::paint(QPainter &p) const
{
    if (t < 0.35) {
        QColor c = flash;
        c.setAlphaF(float(flashPeak * (1 - t / 0.35)));
        p.fillRect(QRectF(QPointF(), size), c);
    }
    if (t < 0.7 && t >= 0) {
        const double k = t / 0.7;
        const double radius = k * std::hypot(size.width(), size.height());
        const double width = 2 + 18 * (1 - k);
        // The stroke lies inside the circle's outline.
        const double inner = radius - width / 2;
        if (inner > 0) {
            QColor c = ring;
            c.setAlphaF(float(0.6 * (1 - k)));
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.drawEllipse(center, inner, inner);
            p.restore();
        }
    }
}

} // namespace vellora
