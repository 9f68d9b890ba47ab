/*
 * Paints a small calendar page for one stored date. The text methods work out their strings from
 * that date on each call, and paintEvent() stacks them from top to bottom in areas whose heights
 * sizeHint() adds up.
 */
#include "Bubble/DateBlock.h"

#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vellora {

namespace {
// Used by both sizeHint() and paintEvent(), so the reserved height and the drawn areas change
// together.
constexpr double bandHeight = 16;
constexpr double dayLine = 24;
constexpr double radius = 6;
} // namespace

DateBlock::DateBlock(const QDateTime &date, QWidget *parent) : QWidget(parent), m_date(date)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DateBlock::monthText() const
{
    return Fmt::month(m_date);
}

QString DateBlock::dayText() const
{
    return QString::number(Fmt::cal().component(halvero::Calendar::Unit::Day, m_date));
}

QString DateBlock::weekdayText() const
{
    return Fmt::weekday(m_date);
}

QSize DateBlock::sizeHint() const
{
    const double weekday = QFontMetricsF(Theme::font(10)).height();
    return QSize(blockWidth, int(std::ceil(bandHeight + dayLine + weekday + 4)));
}

void DateBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = continuousRoundedRect(bounds, radius);
    painter.fillPath(shape, Theme::raised().color());
    painter.save();
    // The band is a plain rectangle, and the clip gives it the page's rounded top corners.
    // restore() then lifts the clip before the texts and the outline are drawn.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(0, 0, bounds.width(), bandHeight), Theme::binding());
    painter.restore();

    painter.setPen(Qt::white);
    painter.setFont(Theme::font(10, QFont::Medium));
    painter.drawText(QRectF(0, 0, bounds.width(), bandHeight), Qt::AlignCenter, monthText());
    painter.setPen(Theme::text().color());
    painter.setFont(Theme::monospacedDigits(20, QFont::Medium));
    painter.drawText(QRectF(0, bandHeight, bounds.width(), dayLine), Qt::AlignCenter, dayText());
    painter.setPen(Theme::text3().color());
    painter.setFont(Theme::font(10));
    painter.drawText(QRectF(0, bandHeight + dayLine, bounds.width(), bounds.height() - bandHeight - dayLine - 4),
                     Qt::AlignCenter, weekdayText());

    painter.setPen(QPen(Theme::hairline().color(), 1));
    painter.setBrush(Qt::NoBrush);
    // A stroke 1 wide is centred on its path, so the inset of 0.5 keeps it wholly inside the
    // widget, and the radius shrinks from 6 to 5.5 to match. Drawn last, it also runs over the
    // band.
    painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

} // namespace vellora
