/*
 * Builds a popup card for one day: a dated header with a create button, then either a short notice
 * or a scrolling list of meeting rows. The constructor does all the layout, and afterwards only
 * painting is left. Clicks go out through the callbacks in MonthActions, each bound to its own
 * copy of the day or the meeting, so the widgets do not need the caller's list to stay alive.
 */
#include "Meetings/DayPopover.h"

#include "Meetings/MeetingRow.h"
#include "Support/RowDivider.h"
#include "Support/AppButton.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

DayPopover::DayPopover(const QDateTime &day, const QList<MeetingItem> &items, MonthActions actions, QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    // Without this the area outside the rounded path drawn in paintEvent() would show as opaque
    // corners.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(popoverWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(new ThemedLabel(Fmt::dayFull(day), Theme::title(), Theme::text(), this));
    header->addStretch(1);
    m_new = new AppButton(u"新建"_s, false, this);
    m_new->setControlSize(ControlSize::small);
    m_new->setSymbol(u"plus"_s);
    connect(m_new, &QAbstractButton::clicked, this, [onNew = actions.onNew, day] { onNew(day); });
    header->addWidget(m_new);
    column->addLayout(header);

    if (items.isEmpty()) {
        auto *none = new ThemedLabel(u"这天没有会议"_s, Theme::caption(), Theme::text3(), this);
        none->setContentsMargins(0, 12, 0, 12);
        column->addWidget(none);
        return;
    }
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const MeetingItem &item : items) {
        // m_rows is still empty on the first pass, so dividers fall only between rows: three
        // meetings get two.
        if (!m_rows.isEmpty())
            rows->addWidget(new RowDivider(list));
        auto *row = new MeetingRow(item, actions.noteCount(item), [onEdit = actions.onEdit, item] { onEdit(item); },
                                   [onDelete = actions.onDelete, item] { onDelete(item); },
                                   [onNote = actions.onNote, item] { onNote(item); }, list);
        rows->addWidget(row);
        m_rows.append(row);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // QScrollArea::setWidget() turns the background fill on, so it has to be turned off again
    // after that call.
    list->setAutoFillBackground(false);
    // A list 200 high gets 200; one of 900 is held at 360 and scrolls.
    scroll->setFixedHeight(std::min(list->sizeHint().height(), maxListHeight));
    column->addWidget(scroll);
}

void DayPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline, which is centred on the path, inside the
    // widget.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, Theme::surface().color());
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.drawPath(shape);
}

} // namespace vellora
