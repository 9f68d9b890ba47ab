#include "Meetings/DayCell.h"

#include "Meetings/DayPopover.h"
#include "Meetings/ShapedLine.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/RemoteFocus.h"
#include "Support/Theme.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleHints>
#include <QToolTip>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Draws one line of text in a box as QPainter::drawText(box, alignment,
// text) would, shaping it once per page.
void drawLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text, ShapedLines &lines)
{
    if (!ShapedLine::plain(text)) {
        painter.drawText(box, int(alignment), text);
        return;
    }
    lines.line(text, painter.font(), painter.layoutDirection()).draw(painter, box, alignment);
}

// Fills a rectangle a few rows at a time: the raster engine hands a fill
// of more than about a hundred pixel rows to its thread pool, and waking
// the pool costs far more than blending a day cell's few pixels.
void fillInPieces(QPainter &painter, const QRect &rect, const QColor &colour)
{
    // Straight into an image at a whole scale, the rectangle covers whole
    // pixels: filled in the image's own pixels it takes the raster engine's
    // plain fill rather than being rasterised as a shape, same pixels.
    const QTransform &device = painter.deviceTransform();
    const auto whole = [](double value) { return value == std::round(value); };
    if (painter.device() && painter.device()->devType() == QInternal::Image && painter.paintEngine()
        && painter.paintEngine()->paintDevice() == painter.device() && painter.device()->devicePixelRatio() == 1
        && device.type() == QTransform::TxScale && device.m11() == device.m22() && whole(device.m11())
        && whole(device.dx()) && whole(device.dy())) {
        const QRect pixels = device.mapRect(rect);
        painter.save();
        painter.setTransform(QTransform());
        constexpr int rows = 80;
        for (int top = pixels.top(); top <= pixels.bottom(); top += rows)
            painter.fillRect(QRect(pixels.left(), top, pixels.width(), std::min(rows, pixels.bottom() + 1 - top)),
                             colour);
        painter.restore();
        return;
    }
    // 40 rows are under a hundred device rows up to a scale of 2.4.
    constexpr int piece = 40;
    for (int top = rect.top(); top <= rect.bottom(); top += piece)
        painter.fillRect(QRect(rect.left(), top, rect.width(), std::min(piece, rect.bottom() + 1 - top)), colour);
}

// The cell's name for assistive technology, made when it is read.
class DayCellAccessible : public QAccessibleWidget {
public:
    explicit DayCellAccessible(DayCell *cell) : QAccessibleWidget(cell, QAccessible::Client) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const DayCell *>(widget())->accessibleLabel();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *dayCellAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(DayCell::staticMetaObject.className()))
        if (auto *cell = qobject_cast<DayCell *>(object))
            return new DayCellAccessible(cell);
    return nullptr;
}

} // namespace

namespace MeetingChip {

// Formatting a time through the calendar costs more than laying out the
// chip it is drawn on.
QString startTime(const QDateTime &start, bool wallClockIsCalendars)
{
    if (!wallClockIsCalendars || start.timeSpec() != Qt::LocalTime)
        return Fmt::hm(start);
    const QTime time = start.time();
    const QChar digits[] = {QChar(u'0' + time.hour() / 10), QChar(u'0' + time.hour() % 10), QChar(u':'),
                            QChar(u'0' + time.minute() / 10), QChar(u'0' + time.minute() % 10)};
    return QString(digits, 5);
}

QString tooltip(const MeetingItem &item)
{
    return item.title + u"  "_s + (item.isAllDay ? u"全天"_s : Fmt::range(item.start, item.end));
}

void paint(QPainter &painter, const QRectF &rect, const MeetingItem &item, const QString &time, bool dimmed,
           bool hover, const CellCanvas &canvas, const CellColours &colours, const Fonts &fonts)
{
    RoundedSprites &shapes = canvas.shapes;
    ShapedLines &lines = canvas.lines;
    // A dimmed chip fades each of its colours rather than the painter: text
    // under a painter opacity leaves the raster engine's fast glyph path
    // and costs several times as much. The parts do not overlap but for
    // the text over the light fill, where the difference does not show.
    const double strength = dimmed ? 0.55 : 1;
    const auto faded = [strength](QColor colour) {
        colour.setAlphaF(colour.alphaF() * strength);
        return colour;
    };
    if (item.isAllDay || hover) {
        QColor fill = item.color;
        fill.setAlphaF(item.isAllDay ? 0.16 : 0.12);
        shapes.fill(painter, rect, 4, faded(fill));
    }
    double x = rect.left() + 4;
    shapes.fill(painter, QRectF(x, rect.center().y() - 6, 3, 12), 1, faded(item.color));
    x += 3 + 4;
    const Qt::Alignment leftCentred = Qt::AlignVCenter | Qt::AlignLeft;
    if (!item.isAllDay) {
        painter.setPen(faded(colours.text3));
        const ShapedLine &shaped = lines.line(time, fonts.time, painter.layoutDirection());
        const double width = shaped.width();
        shaped.draw(painter, QRectF(x, rect.top(), width + 1, rect.height()), leftCentred);
        x += width + 4;
    }
    painter.setPen(faded(colours.text));
    const double room = std::max(0.0, rect.right() - 4 - x);
    const QRectF box(x, rect.top(), room, rect.height());
    if (!ShapedLine::plain(item.title)) {
        painter.drawText(box, int(leftCentred),
                         QFontMetricsF(canvas.fonts.title).elidedText(item.title, Qt::ElideRight, room));
        return;
    }
    const ShapedLine &title = lines.line(item.title, fonts.title, painter.layoutDirection());
    // Eliding keeps a title whose width is within the room, compared in
    // the text engine's 1/64 pixel units.
    if (int(title.width() * 64) <= int(room * 64))
        title.draw(painter, box, leftCentred);
    else
        drawLine(painter, box, leftCentred,
                 QFontMetricsF(canvas.fonts.title).elidedText(item.title, Qt::ElideRight, room), lines);
}

} // namespace MeetingChip

CellColours CellColours::current()
{
    return {Theme::text().color(),        Theme::text3().color(),     Theme::text3().withAlpha(0.7).color(),
            Theme::negative().color(),    Theme::canvas().color(),    Theme::hairline().color()};
}

DayCell::Fit DayCell::fit(double height, int count)
{
    const int rows = int((height - 30) / 19);
    if (std::max(rows, 0) >= count)
        return {count, 0};
    const int shown = std::max(rows - 1, 0);
    return {shown, count - shown};
}

DayCell::DayCell(QDateTime day, bool inMonth, QList<MeetingItem> items, int row, int column, const MonthPage *page,
                 MonthActions actions, QWidget *parent)
    : QWidget(parent), m_day(std::move(day)), m_inMonth(inMonth), m_items(std::move(items)), m_row(row),
      m_column(column), m_page(page), m_actions(std::move(actions))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_singleClick.setSingleShot(true);
    connect(&m_singleClick, &QTimer::timeout, this, &DayCell::showDay);
    remoteFocus(this, u"day."_s + QString::number(m_day.toSecsSinceEpoch()), 4, [this] { showDay(); });
    static const bool accessible = (QAccessible::installFactory(dayCellAccessible), true);
    Q_UNUSED(accessible);
}

QString DayCell::accessibleLabel() const
{
    return Fmt::dayFull(m_day) + u"，"_s + QString::number(m_items.size()) + u" 个会议"_s;
}

bool DayCell::isToday() const
{
    return isToday(m_page->today());
}

bool DayCell::dimmed() const
{
    return dimmed(m_page->today());
}

bool DayCell::isToday(const std::pair<QDateTime, QDateTime> &today) const
{
    return m_day >= today.first && m_day < today.second;
}

bool DayCell::dimmed(const std::pair<QDateTime, QDateTime> &today) const
{
    return !m_inMonth || m_day < today.first;
}

std::optional<QColor> DayCell::tint() const
{
    if (m_hover)
        return Theme::cardHover().color();
    if (!m_inMonth)
        return Theme::raised().withAlpha(0.45).color();
    return std::nullopt;
}

bool DayCell::hidesCard(double scale) const
{
    // On whole device pixels the fill has no antialiased edge, and over an
    // opaque card the tint is written as its opaque blend with it.
    return !atCorner() && scale == std::round(scale) && Theme::card().color().alpha() == 255 && tint();
}

QString DayCell::badge() const
{
    const int d = Fmt::cal().component(halvero::Calendar::Unit::Day, m_day);
    return d == 1 ? Fmt::month(m_day) + QString::number(d) + u"日"_s : QString::number(d);
}

QList<QRectF> DayCell::chipRects() const
{
    return chipRects(size(), int(m_items.size()));
}

QList<QRectF> DayCell::chipRects(QSizeF size, int count)
{
    const Fit f = fit(size.height(), count);
    QList<QRectF> rects;
    double y = inset + numberRow + lineSpacing;
    for (int i = 0; i < f.shown; ++i) {
        rects.append(QRectF(inset, y, size.width() - 2 * inset, MeetingChip::chipHeight));
        y += MeetingChip::chipHeight + lineSpacing;
    }
    return rects;
}

int DayCell::chipAt(const QPointF &point) const
{
    const QList<QRectF> rects = chipRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(point))
            return i;
    return -1;
}

DayPopover *DayCell::popover() const
{
    return m_popover;
}

void DayCell::showDay()
{
    m_singleClick.stop();
    if (m_popover)
        return;
    MonthActions actions = m_actions;
    QPointer<DayCell> self(this);
    // Each action closes the popover first; a cell gone meanwhile still
    // passes the action on.
    const auto closing = [self](auto action) {
        return [self, action](auto &&...args) {
            if (self && self->m_popover)
                self->m_popover->close();
            action(args...);
        };
    };
    actions.onNew = closing(m_actions.onNew);
    actions.onEdit = closing(m_actions.onEdit);
    actions.onDelete = closing(m_actions.onDelete);
    actions.onNote = closing(m_actions.onNote);
    auto *popover = new DayPopover(m_day, m_items, actions, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->adjustSize();
    // Beside the cell's trailing edge, on the other side when the screen
    // has no room there.
    QPoint at = mapToGlobal(QPoint(width(), 0));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + popover->width() > area.right())
            at.setX(mapToGlobal(QPoint(0, 0)).x() - popover->width());
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - popover->height())));
    }
    popover->move(at);
    m_popover = popover;
    popover->show();
}

void DayCell::chipClicked(const MeetingItem &item)
{
    // A meeting that cannot be changed is looked at, not edited.
    if (item.editable)
        m_actions.onEdit(item);
    else
        showDay();
}

void DayCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressedChip = chipAt(event->position());
    m_pressed = true;
}

// A single click waits out the double-click interval, so that a double click
// only asks for a new meeting.
void DayCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (!rect().contains(event->position().toPoint()))
        return;
    const int chip = chipAt(event->position());
    if (chip >= 0 && chip == m_pressedChip) {
        chipClicked(m_items.at(chip));
        return;
    }
    m_singleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void DayCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_singleClick.stop();
    m_pressed = false;
    if (chipAt(event->position()) >= 0)
        return;
    m_actions.onNew(m_day);
}

void DayCell::mouseMoveEvent(QMouseEvent *event)
{
    const int chip = chipAt(event->position());
    if (chip != m_hoverChip) {
        m_hoverChip = chip;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void DayCell::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void DayCell::leaveEvent(QEvent *)
{
    m_hover = false;
    m_hoverChip = -1;
    update();
}

bool DayCell::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int chip = chipAt(help->pos());
        if (chip >= 0)
            QToolTip::showText(help->globalPos(), MeetingChip::tooltip(m_items.at(chip)), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

DayCell::Look DayCell::look(double scale) const
{
    Look look;
    look.origin = pos();
    look.size = size();
    look.badge = badge();
    const std::pair<QDateTime, QDateTime> today = m_page->today();
    look.today = isToday(today);
    look.dimmed = dimmed(today);
    look.fill = tint();
    if (atCorner())
        look.corner = m_page->shapeFor(this);
    else if (look.fill && scale == std::round(scale))
        look.fill = m_page->overCard(*look.fill);
    const int shown = fit(height(), int(m_items.size())).shown;
    look.times.reserve(shown);
    for (int i = 0; i < shown; ++i)
        look.times.append(m_items.at(i).isAllDay
                              ? QString()
                              : MeetingChip::startTime(m_items.at(i).start, m_page->wallClockIsCalendars()));
    look.hoverChip = m_hoverChip;
    return look;
}

void DayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const bool drawn = m_paintedOn && m_paintedOn == device;
    m_paintedOn = nullptr;
    if (drawn)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    CellCanvas canvas{m_page->fonts(), m_page->lines(), m_page->shapes()};
    paint(painter, look(painter.deviceTransform().m11()), canvas, CellColours::current());
}

void DayCell::paint(QPainter &painter, const Look &look, const CellCanvas &canvas, const CellColours &colours) const
{
    const QRect rect(QPoint(0, 0), look.size);
    if (look.card && look.corner) {
        painter.save();
        painter.setClipPath(*look.corner, Qt::IntersectClip);
        fillInPieces(painter, rect, *look.card);
        painter.restore();
    } else if (look.card) {
        fillInPieces(painter, rect, *look.card);
    }
    // A clip path on any but the corner cells would cost every later fill
    // and glyph of the cell.
    if (look.fill && look.corner) {
        // The clip's antialiased edge blends the tint itself, as the
        // card's edge beneath it does.
        painter.save();
        painter.setClipPath(*look.corner, Qt::IntersectClip);
        // Pieces would meet between device pixels at a fractional scale.
        const double scale = painter.deviceTransform().m11();
        if (scale == std::round(scale))
            fillInPieces(painter, rect, *look.fill);
        else
            painter.fillRect(rect, *look.fill);
        painter.restore();
    } else if (look.fill) {
        fillInPieces(painter, rect, *look.fill);
    }

    // Hairlines on the inner edges only; the card border draws the outer.
    if (m_column <= 5)
        fillInPieces(painter, QRect(rect.width() - 1, 0, 1, rect.height()), colours.hairline);
    if (m_row <= 4)
        painter.fillRect(QRectF(0, rect.height() - 1, rect.width(), 1), colours.hairline);

    // Day badge.
    const CellFonts &fonts = canvas.fonts;
    painter.setFont(look.today ? fonts.todayBadge : fonts.badge);
    const ShapedLine &label = canvas.lines.line(look.badge, painter.font(), painter.layoutDirection());
    const double badgeWidth = std::max(22.0, label.width() + 2 * (look.today ? 6 : 4));
    const QRectF badgeRect(rect.width() - inset - badgeWidth, inset + (numberRow - 22) / 2, badgeWidth, 22);
    if (look.today)
        painter.fillPath(continuousRoundedRect(badgeRect, 11), colours.todayBadge);
    painter.setPen(look.today ? colours.todayBadgeText : !m_inMonth ? colours.otherMonthBadge : colours.text);
    label.draw(painter, badgeRect, Qt::AlignCenter);

    // Chips and the note of the rest.
    const QList<QRectF> rects = chipRects(rect.size(), int(m_items.size()));
    if (!rects.isEmpty()) {
        // Resolved for this cell once, not twice a chip.
        MeetingChip::Fonts chipFonts;
        painter.setFont(fonts.time);
        chipFonts.time = painter.font();
        painter.setFont(fonts.title);
        chipFonts.title = painter.font();
        for (int i = 0; i < rects.size(); ++i)
            MeetingChip::paint(painter, rects.at(i), m_items.at(i), look.times.value(i), look.dimmed,
                               i == look.hoverChip, canvas, colours, chipFonts);
    }
    const Fit f = fit(rect.height(), int(m_items.size()));
    if (f.more > 0) {
        const double y = inset + numberRow + lineSpacing + f.shown * (MeetingChip::chipHeight + lineSpacing);
        painter.setFont(fonts.more);
        painter.setPen(colours.text3);
        drawLine(painter, QRectF(inset + 6, y, rect.width() - 2 * inset - 6, 18), Qt::AlignVCenter | Qt::AlignLeft,
                 u"还有 "_s + QString::number(f.more) + u" 个"_s, canvas.lines);
    }
}

} // namespace vellora
