/*
 * Paints a day's label in a column of fixed width, with the weekday beneath. Today gets white text
 * in a filled capsule, other days a large plain number. Both branches of paintEvent() leave the
 * bottom of what they drew in y, and the weekday hangs three pixels below it.
 */
#include "Inspirations/TimelineDay.h"

#include "Inspirations/InspoStyle.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

TimelineDay::TimelineDay(const QDateTime &day, QWidget *parent) : QWidget(parent), m_day(day)
{
    setFixedWidth(columnWidth);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

bool TimelineDay::isToday() const
{
    // Compared with the clock at each call and not stored, so a widget that lives past midnight
    // changes its look at its next repaint.
    return Fmt::cal().isSameDay(m_day, Fmt::now());
}

QString TimelineDay::dayText() const
{
    // The number comes from the same calendar that isToday() compares with, so both agree on where
    // a day begins.
    return isToday() ? u"今天"_s : QString::number(Fmt::cal().component(halvero::Calendar::Unit::Day, m_day));
}

QString TimelineDay::weekdayText() const
{
    return Fmt::weekday(m_day);
}

QSize TimelineDay::sizeHint() const
{
    return QSize(columnWidth, int(std::ceil(24 + 3 + QFontMetricsF(Theme::font(11)).height())));
}

void TimelineDay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double y = 0;
    if (isToday()) {
        const QFont font = Theme::font(12, QFont::DemiBold);
        // Nine pixels of padding on each side of the text: a text 24 wide gives a capsule of 42,
        // which starts at (54 - 42) / 2 = 6.
        const double w = QFontMetricsF(font).horizontalAdvance(dayText()) + 18;
        const QRectF capsule((width() - w) / 2, 0, w, 22);
        painter.fillPath(continuousRoundedRect(capsule, 11), InspoStyle::mint().color());
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, dayText());
        y = 22;
    } else {
        const QFont font = Theme::monospacedDigits(19, QFont::DemiBold);
        const double h = QFontMetricsF(font).height();
        painter.setFont(font);
        painter.setPen(Theme::text().color());
        painter.drawText(QRectF(0, 0, width(), h), Qt::AlignCenter, dayText());
        y = h;
    }
    const QFont small = Theme::font(11);
    painter.setFont(small);
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(0, y + 3, width(), QFontMetricsF(small).height()), Qt::AlignCenter, weekdayText());
}

} // namespace vellora
