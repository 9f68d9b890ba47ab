/*
 * Paints a date with a calendar symbol and edits it through a popup that is built on opening and
 * deleted on closing. A change in the calendar or time field runs through pick() to the host's
 * callback, and the host answers, if it accepts, by calling setDate(), which updates the text and
 * any open pickers. Picker updates made from code are done with signals blocked, so that this
 * round trip does not start again.
 */
#include "Notes/NoteDateButton.h"

#include "Support/ChineseCalendar.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QCalendarWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

NoteDateButton::NoteDateButton(QDateTime date, std::function<void(const QDateTime &)> onChange, QWidget *parent)
    : QAbstractButton(parent), m_date(std::move(date)), m_onChange(std::move(onChange))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"会议日期，用于列表分组"_s);
    setAccessibleName(u"会议日期 "_s + Fmt::dateTime(m_date));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &NoteDateButton::toggle);
}

void NoteDateButton::setDate(const QDateTime &date)
{
    // Stopping on an equal date spares the relayout and repaint when a host hands back what is
    // already shown.
    if (date == m_date)
        return;
    m_date = date;
    setAccessibleName(u"会议日期 "_s + Fmt::dateTime(m_date));
    if (m_calendar) {
        // Without the blocker, setSelectedDate() would emit selectionChanged and pick() would
        // report to the host a date that the host has just supplied.
        const QSignalBlocker block(m_calendar);
        m_calendar->setSelectedDate(date.date());
    }
    if (m_time) {
        const QSignalBlocker block(m_time);
        m_time->setTime(date.time());
    }
    updateGeometry();
    update();
}

QSize NoteDateButton::sizeHint() const
{
    // Left margin 6, symbol, gap 4, text, right margin 6. paintEvent() uses the same offsets, so
    // change both together.
    const double w = 6 + symbolSide(11) + 4 + QFontMetricsF(Theme::meta()).horizontalAdvance(Fmt::dateTime(m_date)) + 6;
    return QSize(int(std::ceil(w)), int(std::ceil(QFontMetricsF(Theme::meta()).height() + 6)));
}

void NoteDateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = m_hover || isOpen();
    if (lit)
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 5), Theme::hairline().color());
    const QColor colour = lit ? Theme::text().color() : Theme::text2().color();
    const double side = symbolSide(11);
    Symbols::paint(painter, QRectF(6, (height() - side) / 2, side, side), u"calendar"_s, colour);
    painter.setFont(Theme::meta());
    painter.setPen(colour);
    painter.drawText(QRectF(6 + side + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     Fmt::dateTime(m_date));
}

void NoteDateButton::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void NoteDateButton::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void NoteDateButton::pick(const QDateTime &date)
{
    // An invalid date is not sent on, but the pickers are still put back below.
    if (m_onChange && date.isValid())
        m_onChange(date);
    // The pickers show what the host holds now: a host that refused the
    // date leaves them where they were.
    if (m_calendar) {
        const QSignalBlocker block(m_calendar);
        m_calendar->setSelectedDate(m_date.date());
    }
    // The held time is compared at whole minutes, so 14:30:20 counts as 14:30:00 here, matching
    // what the time field's handler sends.
    if (m_time && m_time->time() != QTime(m_date.time().hour(), m_date.time().minute())) {
        const QSignalBlocker block(m_time);
        m_time->setTime(m_date.time());
    }
}

void NoteDateButton::toggle()
{
    // A second toggle closes the popup; WA_DeleteOnClose then deletes it and the QPointers to it
    // and its controls clear themselves.
    if (m_popup) {
        m_popup->close();
        return;
    }
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFixedWidth(260);
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto *calendar = new QCalendarWidget(popup);
    useChineseCalendar(calendar);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setSelectedDate(m_date.date());
    column->addWidget(calendar);

    auto *row = new QHBoxLayout;
    row->addWidget(new ThemedLabel(u"时间"_s, Theme::meta(), Theme::text2()));
    row->addStretch();
    auto *time = new QTimeEdit(m_date.time(), popup);
    time->setDisplayFormat(u"HH:mm"_s);
    row->addWidget(time);
    column->addLayout(row);

    // The calendar changes the day only, the field the hour and minute only;
    // both start from the date the host holds now.
    connect(calendar, &QCalendarWidget::selectionChanged, this, [this, calendar] {
        // With 5 March 14:30 held, choosing the 12th sends 12 March 14:30 in the same time zone.
        pick(QDateTime(calendar->selectedDate(), m_date.time(), m_date.timeZone()));
    });
    connect(time, &QTimeEdit::timeChanged, this, [this](QTime t) {
        // Seconds are dropped, so an edit to 09:15 is sent as 09:15:00 on the held day.
        pick(QDateTime(m_date.date(), QTime(t.hour(), t.minute()), m_date.timeZone()));
    });
    // paintEvent() draws the button lit while the popup is open, so its end needs a repaint.
    connect(popup, &QObject::destroyed, this, [this] { update(); });

    m_popup = popup;
    m_calendar = calendar;
    m_time = time;
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height() + 4)));
    popup->show();
    update();
}

} // namespace vellora
