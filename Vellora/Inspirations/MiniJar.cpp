/*
 * Draws one month's jar as a button: a small glass outline holding coloured dots, with the month's
 * number beneath. Month, count, colours and selection are fixed at construction, so another state
 * needs a new button. Painting takes its positions from dotCenters() and pairs them by index with
 * the colours, while sizeHint() reserves the same margins and gaps that the painting uses.
 */
#include "Inspirations/MiniJar.h"

#include "Inspirations/JarShape.h"
#include "geometry/JarLayout.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

MiniJar::MiniJar(halvero::InspirationMonth month, int count, QList<QColor> colors, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_month(month), m_count(count), m_colors(std::move(colors)), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_month.title() + u" · "_s + QString::number(m_count) + u" 个灵感"_s);
    setAccessibleName(toolTip());
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QString MiniJar::caption() const
{
    return QString::number(m_month.month) + u"月"_s;
}

QList<QPointF> MiniJar::dotCenters() const
{
    QList<QPointF> centers;
    // The dots drawn follow the colours at hand, while the layout is told the month's count; both
    // stop at maxDots. Twelve ideas with twelve colours give 9 and 9.
    const int shown = std::min<int>(int(m_colors.size()), maxDots);
    const int count = std::min(m_count, maxDots);
    for (int i = 0; i < shown; ++i) {
        const QString id = QString::number(m_month.id()) + u'-' + QString::number(i);
        const halvero::JarLayout::Spot spot = halvero::JarLayout::spot(id, i, count);
        // Widget y grows downwards, so spot.y is flipped: 0 lands at 0.9 × 34 = 30.6, near the
        // floor, and 1 at 13.6, under the shoulders. An x from 0 to 1 spans 4.68 to 21.32.
        centers.append(QPointF((0.18 + 0.64 * spot.x) * drawingWidth, (0.4 + 0.5 * (1 - spot.y)) * drawingHeight));
    }
    return centers;
}

QSize MiniJar::sizeHint() const
{
    // Measured in the heavier weight whatever the selection, so the hint is the same for a
    // selected jar.
    const double caption = QFontMetricsF(Theme::font(10, QFont::DemiBold)).height();
    return QSize(int(drawingWidth + 12), int(std::ceil(6 + drawingHeight + 4 + caption + 6)));
}

void MiniJar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_selected)
        painter.fillPath(continuousRoundedRect(bounds, 8), AccentStore::shared().color(0.12).color());

    painter.save();
    painter.translate((width() - drawingWidth) / 2, 6);
    const QPainterPath outline = JarShape::path(QRectF(0, 0, drawingWidth, drawingHeight));
    painter.fillPath(outline, Theme::surface().color());
    painter.strokePath(outline, QPen(Theme::text().withAlpha(m_selected ? 0.4 : 0.16).color(), 1));
    const QList<QPointF> centers = dotCenters();
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < centers.size(); ++i) {
        painter.setBrush(m_colors[i]);
        painter.drawEllipse(centers[i], 1.75, 1.75);
    }
    // Painted last so that the lid covers the top of the neck; 13 is half of drawingWidth.
    painter.fillPath(continuousRoundedRect(QRectF(13 - 5.5, 0, 11, 3), 1.5), QColor(0xC9, 0xA0, 0x74));
    painter.restore();

    const QFont font = Theme::font(10, m_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen((m_selected ? Theme::text() : Theme::text3()).color());
    painter.drawText(QRectF(0, 6 + drawingHeight + 4, width(), QFontMetricsF(font).height()), Qt::AlignCenter,
                     caption());
}

} // namespace vellora
