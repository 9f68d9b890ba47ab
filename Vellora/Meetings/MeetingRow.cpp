/*
 * Draws one meeting as a row and turns pointer input into calls of the three callbacks it was
 * given. The buttons are child widgets, while times, colour bar and texts are painted by hand.
 * Hover state, note count and editability decide which buttons are shown; placeButtons positions
 * those and trailingWidth keeps the painted texts clear of them, so the two must agree. A change
 * of button visibility therefore needs both a new placement and a repaint, which setHover does.
 */
#include "Meetings/MeetingRow.h"

#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/PageMessageHost.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr int verticalInset = 6;

QFont timeFont(double size, QFont::Weight weight)
{
    QFont font = Theme::monospacedDigits(size, weight);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString minutesLabel(int count)
{
    if (count < 1)
        return u"写纪要"_s;
    return count == 1 ? u"纪要"_s : u"纪要 "_s + QString::number(count);
}

} // namespace

MinutesButton::MinutesButton(int noteCount, QWidget *parent) : QAbstractButton(parent), m_count(noteCount)
{
    setText(minutesLabel(noteCount));
    setToolTip(noteCount < 1 ? u"为这场会议写纪要"_s : u"打开会议纪要"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The size is measured from the label, so the text has to be set first.
    setFixedSize(sizeHint());
}

QSize MinutesButton::sizeHint() const
{
    const QFont font = Theme::font(12, QFont::Medium);
    // Icon, a gap of 4, label and both paddings, measured with the font that paintEvent uses. A
    // fraction is rounded up so that the label is not cut.
    const double width = symbolSide(12) + 4 + QFontMetricsF(font).horizontalAdvance(text()) + 2 * paddingX;
    return QSize(int(std::ceil(width)), int(buttonHeight));
}

void MinutesButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool none = m_count < 1;
    const QColor ink = none ? Theme::text2().color() : AccentStore::shared().color(1).color();
    painter.fillPath(continuousRoundedRect(QRectF(rect()), radius),
                     none ? Theme::raised().color() : AccentStore::shared().color(0.12).color());
    const double side = symbolSide(12);
    Symbols::paint(painter, QRectF(paddingX, (height() - side) / 2, side, side),
                   none ? u"square.and.pencil"_s : u"doc.text.fill"_s, ink);
    painter.setFont(Theme::font(12, QFont::Medium));
    painter.setPen(ink);
    painter.drawText(QRectF(paddingX + side + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

MeetingRow::MeetingRow(MeetingItem item, int noteCount, std::function<void()> onEdit,
                       std::function<void()> onDelete, std::function<void()> onNote, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_noteCount(noteCount), m_onEdit(std::move(onEdit)),
      m_onDelete(std::move(onDelete)), m_onNote(std::move(onNote))
{
    setAttribute(Qt::WA_Hover);
    m_edit = new IconButton(u"pencil"_s, u"编辑会议"_s, Theme::text2(), 28, this);
    m_delete = new IconButton(u"trash"_s, u"删除会议"_s, Theme::negative(), 28, this);
    m_minutes = new MinutesButton(noteCount, this);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { m_onEdit(); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_onDelete(); });
    connect(m_minutes, &QAbstractButton::clicked, this, [this] { m_onNote(); });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // The buttons must exist by now. This sets their first visibility: edit and delete are off,
    // minutes shows if the meeting has notes.
    setHover(false);
}

void MeetingRow::setHover(bool hover)
{
    m_hover = hover;
    // The buttons that come with the pointer fade; the title makes room for
    // them at once and takes it back when they are gone.
    QPointer<MeetingRow> self(this);
    // The callback may be run after the row is gone, hence the guarded pointer. Once a button is
    // really hidden, the others are placed anew and the texts get its room.
    const auto settled = [self] {
        if (self) {
            self->placeButtons();
            self->update();
        }
    };
    fadeVisible(m_edit, hover && m_item.editable, hoverMilliseconds, settled);
    fadeVisible(m_delete, hover && m_item.editable, hoverMilliseconds, settled);
    // A minutes button with notes behind it stays without the pointer; one without notes shows
    // only on hover.
    fadeVisible(m_minutes, hover || m_noteCount >= 1, hoverMilliseconds, settled);
    // Placed right away as well, without waiting for the fades, so that a button that appears
    // already stands where it belongs.
    placeButtons();
    update();
}

bool MeetingRow::isRunning() const
{
    const QDateTime now = Fmt::now();
    // The end is exclusive: a meeting from 10:00 to 11:00 runs at 10:00 but no longer at 11:00.
    return m_item.start <= now && m_item.end > now;
}

QString MeetingRow::subtitle() const
{
    QString text = m_item.calendarTitle;
    // Tests that a reminder is present, not its value, so a reminder of 0 minutes is shown too.
    if (m_item.alarmMinutes)
        text += u" · "_s + Fmt::alarm(*m_item.alarmMinutes);
    if (m_item.location && !m_item.location->isEmpty())
        text += u" · "_s + *m_item.location;
    return text;
}

// Static, so that MeetingsView can estimate a day's height before it has rows. The taller of the
// text block and the 32 pixel bar counts, plus 6 above and below: texts of 33.4 give 34 + 12 = 46.
int MeetingRow::preferredHeight()
{
    const double texts =
        QFontMetricsF(Theme::bodyMedium()).height() + 3 + QFontMetricsF(Theme::caption()).height();
    return int(std::ceil(std::max<double>(texts, barHeight))) + 2 * verticalInset;
}

QSize MeetingRow::sizeHint() const
{
    return QSize(480, preferredHeight());
}

int MeetingRow::trailingWidth() const
{
    int width = 0;
    // isHidden reads the button's own flag and works before the row is on screen, when isVisible
    // would still be false. Widths of 28, 28 and 80 add up to 28 + 30 + 82 = 140, and spacing
    // makes it 152.
    for (QWidget *button : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_delete),
                            static_cast<QWidget *>(m_minutes)})
        if (!button->isHidden())
            width += button->width() + (width ? 2 : 0);
    return width ? width + spacing : 0;
}

// Works from the right edge leftwards and skips hidden buttons, which leave no gap. In a row 480
// wide with buttons of 80, 28 and 28, minutes stands at 400, delete at 360 and edit at 330, while
// the texts end at 480 - 152 = 328.
void MeetingRow::placeButtons()
{
    int right = width();
    const auto place = [&](QWidget *button, int gap) {
        if (button->isHidden())
            return;
        right -= button->width();
        button->move(right, (height() - button->height()) / 2);
        right -= gap;
    };
    place(m_minutes, spacing);
    place(m_delete, 2);
    place(m_edit, 2);
}

void MeetingRow::resizeEvent(QResizeEvent *)
{
    placeButtons();
}

void MeetingRow::enterEvent(QEnterEvent *)
{
    setHover(true);
}

void MeetingRow::leaveEvent(QEvent *)
{
    setHover(false);
}

void MeetingRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The edit button stays off for a read-only meeting; the double click has to keep the same
    // rule itself.
    if (event->button() == Qt::LeftButton && m_item.editable)
        m_onEdit();
}

void MeetingRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup returns at once, so the menu lives on the heap and deletes itself when closed.
    QMenu *menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu *MeetingRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<MeetingRow> self(this);
    // Turns a pointer to one of the callback members into a menu handler. The member is looked up
    // when the entry is chosen, and nothing happens if the row is gone by then.
    const auto call = [self](std::function<void()> MeetingRow::*action) {
        return [self, action] {
            if (self)
                (self->*action)();
        };
    };
    menu->addAction(m_noteCount < 1 ? u"写会议纪要"_s : u"打开会议纪要"_s, this, call(&MeetingRow::m_onNote));
    menu->addSeparator();
    if (m_item.editable)
        menu->addAction(u"编辑…"_s, this, call(&MeetingRow::m_onEdit));
    menu->addAction(u"在日历应用中打开"_s, this, [this] { PageMessageHost::openCalendarApp(this); });
    if (m_item.editable) {
        menu->addSeparator();
        menu->addAction(u"删除"_s, this, call(&MeetingRow::m_onDelete));
    }
    return menu;
}

void MeetingRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const QFont startFont = timeFont(12, QFont::Medium);
    const QFont endFont = timeFont(11, QFont::Normal);
    const QFontMetricsF startMetrics(startFont);
    const QFontMetricsF endMetrics(endFont);

    // Time column.
    const double timeHeight = m_item.isAllDay ? startMetrics.height() : startMetrics.height() + 2 + endMetrics.height();
    // An all-day meeting has a single line here, so the block is centred by the height it really
    // has.
    double y = (h - timeHeight) / 2;
    painter.setFont(startFont);
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(0, y, timeWidth + 8, startMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_item.isAllDay ? u"全天"_s : Fmt::hm(m_item.start));
    if (!m_item.isAllDay) {
        painter.setFont(endFont);
        painter.setPen(Theme::text3().color());
        painter.drawText(QRectF(0, y + startMetrics.height() + 2, timeWidth + 8, endMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, Fmt::hm(m_item.end));
    }

    // Calendar bar.
    double x = timeWidth + spacing;
    painter.fillPath(continuousRoundedRect(QRectF(x, (h - barHeight) / 2, 2, barHeight), 1), m_item.color);
    x += 2 + spacing;

    // Texts.
    const double textWidth = std::max(0.0, width() - x - trailingWidth());
    const QFontMetricsF titleMetrics(Theme::bodyMedium());
    const QFontMetricsF captionMetrics(Theme::caption());
    y = (h - titleMetrics.height() - 3 - captionMetrics.height()) / 2;
    QString badge;
    double badgeWidth = 0;
    // The badge's room is taken from the title before eliding, so a long title cannot push it out:
    // with 300 for the text and a badge text of 36, the title gets 300 - 42 = 258 and the badge
    // runs from 264 to 300.
    if (isRunning()) {
        badge = u"进行中"_s;
        badgeWidth = QFontMetricsF(Theme::meta()).horizontalAdvance(badge) + 6;
    }
    const QString title = titleMetrics.elidedText(m_item.title, Qt::ElideRight, std::max(0.0, textWidth - badgeWidth));
    painter.setFont(Theme::bodyMedium());
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!badge.isEmpty()) {
        painter.setFont(Theme::meta());
        painter.setPen(Theme::positive().color());
        painter.drawText(QRectF(x + titleMetrics.horizontalAdvance(title) + 6, y, badgeWidth, titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, badge);
    }
    painter.setFont(Theme::caption());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(x, y + titleMetrics.height() + 3, textWidth, captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, captionMetrics.elidedText(subtitle(), Qt::ElideRight, textWidth));
}

} // namespace vellora
