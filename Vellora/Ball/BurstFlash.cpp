#include "BurstFlash.h"

#include "Support/Painting/RoundRaster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

void BurstFlash::paint(QPainter &p) const
{
    // A painter in Source mode is on a frame that was left uncleared: the
    // flash, or clear pixels once it is over, become the frame's first layer
    // in one pass, instead of a clear followed by a blend over the screen.
    const bool lays = p.compositionMode() == QPainter::CompositionMode_Source;
    if (t < 0.35 || lays) {
        QColor c = Qt::transparent;
        if (t < 0.35) {
            c = flash;
            c.setAlphaF(float(flashPeak * (1 - t / 0.35)));
        }
        // Qt hands a fill taller than about 96 device rows to its thread
        // pool and waits for it, which costs more than the fill; strips of
        // whole rows stay on this thread and meet without seams.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        const int strip = std::max(1, int(64 / std::max(1.0, std::abs(p.deviceTransform().m22()))));
        const int height = int(std::ceil(size.height()));
        for (int top = 0; top < height; top += strip)
            p.fillRect(QRectF(0, top, size.width(), std::min(double(strip), size.height() - top)), c);
        p.restore();
        if (lays)
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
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
            if (const std::optional<RoundRaster> raster = RoundRaster::of(p); raster && radius * raster->scale() >= 64) {
                raster->fillRing(center, radius, radius - width, c);
                return;
            }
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
