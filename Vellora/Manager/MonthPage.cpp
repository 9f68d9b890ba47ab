#include "Manager/MonthPage.h"

#include "Manager/DayCell.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/Theme.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTimeZone>

namespace vellora {

MonthPage::MonthPage(halvero::MonthGrid grid, DayItems items, QString search, MonthActions actions, QWidget *parent)
    : QWidget(parent), m_grid(std::move(grid)), m_items(std::move(items)), m_search(std::move(search)),
      m_fonts{Theme::monospacedDigits(10.5), Theme::font(11), Theme::font(10.5), Theme::monospacedDigits(12),
              Theme::monospacedDigits(12, QFont::DemiBold)},
      m_wallClock(QTimeZone::systemTimeZoneId() == Fmt::cal().timeZoneId().toUtf8())
{
    const halvero::Calendar &cal = Fmt::cal();
    m_cells.reserve(halvero::MonthGrid::dayCount);
    for (int index = 0; index < halvero::MonthGrid::dayCount; ++index) {
        const QDateTime &day = m_grid.days.at(index);
        m_cells.append(new DayCell(day, m_grid.isInMonth(day, cal), filtered(day), index / 7, index % 7, this,
                                   actions, this));
    }
    // Drawn over the cells, so their backgrounds never cover it.
    m_border = new CardBorder(radius, this);
    // The card is all the page draws; taken as a picture on its own (the
    // month slide grabs it) the window's colour under it would be a whole
    // page of pixels written for the four corners, and the wrong colour
    // there when the view behind is not the window's.
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QList<MeetingItem> MonthPage::filtered(const QDateTime &day) const
{
    return filterMeetings(m_items.value(day.toMSecsSinceEpoch()), m_search);
}

QColor MonthPage::overCard(const QColor &colour) const
{
    const QColor card = Theme::card().color();
    if (card.alpha() != 255)
        return colour;
    const QPair<QRgb, QRgb> key(card.rgba(), colour.rgba());
    auto found = m_overCard.constFind(key);
    if (found == m_overCard.cend()) {
        // Blended by the same raster code as a fill over the card would be,
        // so the opaque colour matches it to the bit.
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(card);
        QPainter painter(&pixel);
        painter.fillRect(QRect(0, 0, 1, 1), colour);
        painter.end();
        found = m_overCard.insert(key, QColor::fromRgba(pixel.pixel(0, 0)));
    }
    return *found;
}

QPainterPath MonthPage::shapeFor(const QWidget *cell) const
{
    return continuousRoundedRect(QRectF(rect()), radius).translated(-QPointF(cell->pos()));
}

std::pair<QDateTime, QDateTime> MonthPage::today() const
{
    const QDateTime now = Fmt::now();
    if (m_today.first.isNull() || now < m_today.first || now >= m_today.second) {
        const halvero::Calendar &cal = Fmt::cal();
        const QDateTime start = cal.startOfDay(now);
        m_today = {start, cal.startOfDay(cal.addingDays(1, start))};
    }
    return m_today;
}

void MonthPage::resizeEvent(QResizeEvent *)
{
    const double w = width() / 7.0;
    const double h = height() / 6.0;
    for (int index = 0; index < m_cells.size(); ++index) {
        const int r = index / 7;
        const int c = index % 7;
        const int left = qRound(c * w);
        const int top = qRound(r * h);
        m_cells.at(index)->setGeometry(left, top, qRound((c + 1) * w) - left, qRound((r + 1) * h) - top);
    }
    m_border->setGeometry(rect());
    m_border->raise();
}

void MonthPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Cells that write their tint's blend with the card over every pixel
    // would only cover the card drawn here.
    const double scale = painter.deviceTransform().m11();
    QRegion hidden;
    for (const DayCell *cell : m_cells)
        if (cell->hidesCard(scale))
            hidden += cell->geometry();
    if (!hidden.isEmpty())
        painter.setClipRegion(QRegion(rect()) - hidden);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), radius), Theme::card().color());
}

} // namespace vellora
