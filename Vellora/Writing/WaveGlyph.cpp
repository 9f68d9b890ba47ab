/*
 * Paints a small row of bars with fixed heights, centred on a common line, colouring the leading
 * ones in the accent to show progress.
 */
#include "Writing/WaveGlyph.h"

#include "Support/AccentStore.h"
#include "Support/Theme.h"

#include <QPainter>

namespace vellora::WaveGlyph {

namespace {
constexpr double barHeights[barCount] = {4, 8, 5, 11, 7, 12, 6, 9, 4, 10, 6, 8};
}

// A bar lights as soon as progress passes its left edge. With 12 bars, 0 lights none, 0.01 lights
// one, and 0.5 lights six, since the seventh needs more than 6/12.
int litBars(double progress)
{
    int lit = 0;
    for (int i = 0; i < barCount; ++i)
        if (progress > double(i) / barCount)
            ++lit;
    return lit;
}

void paint(QPainter &painter, QPointF origin, double progress)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor lit = AccentStore::shared().color(1).color();
    const QColor unlit = Theme::text3().withAlpha(0.7).color();
    const int litCount = litBars(progress);
    for (int i = 0; i < barCount; ++i) {
        const double h = barHeights[i];
        const QRectF bar(origin.x() + i * (barWidth + barGap), origin.y() + (height - h) / 2, barWidth, h);
        painter.setBrush(i < litCount ? lit : unlit);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
    painter.restore();
}

} // namespace vellora::WaveGlyph
