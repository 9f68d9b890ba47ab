/*
 * Lays out the whole list as numbers first and turns only a window of it into widgets. setNotes()
 * stores the notes, measure() computes the top of each row and fixes the list's height, and
 * realize() then creates, reuses or deletes rows around the scroll position. Scrolling repeats
 * only the last step, a new width the last two. realize() and reveal() index the measured tops by
 * note, so measure() must follow any change to the notes.
 */
#include "Duo/DuoList.h"

#include "Duo/DuoRow.h"
#include "Support/Appearance.h"
#include "Support/RemoteFocus.h"
#include "Support/Theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr int emptyTop = 40;

} // namespace

DuoList::DuoList(QScrollArea *area, Action onClick, Menu onMenu, QWidget *parent)
    : QWidget(parent), m_area(area), m_onClick(std::move(onClick)), m_onMenu(std::move(onMenu))
{
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &DuoList::realize);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

int DuoList::rowHeight(const halvero::DuoNote &note) const
{
    // The excerpt can serve as the key because DuoRow::heightFor reads nothing else of the note;
    // notes with equal excerpts share one measurement.
    auto it = m_heights.find(note.excerpt);
    if (it == m_heights.end())
        it = m_heights.insert(note.excerpt, DuoRow::heightFor(note, std::max(width(), 1)));
    return *it;
}

void DuoList::setNotes(const QList<halvero::DuoNote> &notes, const std::optional<QString> &selected,
                       const QString &emptyText)
{
    m_notes = notes;
    m_selected = selected;
    m_emptyText = emptyText;
    measure();
    realize();
    update();
}

void DuoList::measure()
{
    // Wrapping depends on the width, so a new width voids the cached heights.
    if (m_measuredWidth != width()) {
        m_heights.clear();
        m_measuredWidth = width();
    }
    m_tops.clear();
    m_tops.reserve(m_notes.size() + 1);
    int y = 0;
    for (const halvero::DuoNote &note : std::as_const(m_notes)) {
        m_tops.append(y);
        y += rowHeight(note) + spacing;
    }
    // The end drops the gap after the last row. Heights of 60 and 80 give tops 0 and 62 and an end
    // of 142.
    m_tops.append(m_notes.isEmpty() ? 0 : y - spacing);
    const int height = m_notes.isEmpty() ? emptyTop + 40 : m_tops.last();
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void DuoList::realize()
{
    const int viewTop = m_area->verticalScrollBar()->value();
    const int viewHeight = std::max(m_area->viewport()->height(), 400);
    // One screen above and one below the view: scrolled to 1000 with a height of 600, rows between
    // 400 and 2200 exist. A viewport lower than 400 counts as 400.
    const int from = viewTop - viewHeight;
    const int to = viewTop + 2 * viewHeight;

    QHash<QString, DuoRow *> kept;
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        const int top = m_tops[i];
        const int bottom = m_tops[i + 1];
        if (bottom < from)
            continue;
        if (top > to)
            break;
        const halvero::DuoNote &note = m_notes[i];
        const bool selected = m_selected == note.id;
        // Taking a row out of m_rows marks it as still wanted; what remains there after the loop
        // has left the window or the list and is deleted.
        DuoRow *row = m_rows.take(note.id);
        if (!row) {
            row = new DuoRow(note, selected, this);
            // The handlers ask the row for its note when they run, since setNote may have replaced
            // the one it was created with.
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                if (m_onClick)
                    m_onClick(row->note());
            });
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(row, &QWidget::customContextMenuRequested, this, [this, row](const QPoint &pos) {
                if (m_onMenu)
                    m_onMenu(row->note(), row->mapToGlobal(pos));
            });
            remoteFocus(row, u"duo."_s + note.id, 10, [this, row] {
                if (m_onClick)
                    m_onClick(row->note());
            });
        } else {
            row->setNote(note);
            row->setSelected(selected);
        }
        // The distance to the next top includes the gap, except for the last row.
        row->setGeometry(0, top, width(), m_tops[i + 1] - top - (i + 1 < m_notes.size() ? spacing : 0));
        row->show();
        kept.insert(note.id, row);
    }
    for (DuoRow *gone : std::as_const(m_rows))
        delete gone;
    m_rows = std::move(kept);
}

QList<DuoRow *> DuoList::rows() const
{
    // The hash has no order, so the rows are collected in the order of the notes.
    QList<DuoRow *> out;
    for (const halvero::DuoNote &note : m_notes)
        if (DuoRow *row = m_rows.value(note.id))
            out.append(row);
    return out;
}

void DuoList::reveal(const QString &id)
{
    for (qsizetype i = 0; i < m_notes.size(); ++i)
        if (m_notes[i].id == id) {
            // Centre plus margin covers the row and 4 pixels on either side: a row from 62 to 142
            // asks for 102 ± 44, so 58 to 146. An unknown id scrolls nothing.
            m_area->ensureVisible(0, (m_tops[i] + m_tops[i + 1]) / 2, 0, (m_tops[i + 1] - m_tops[i]) / 2 + 4);
            return;
        }
}

QSize DuoList::sizeHint() const
{
    return QSize(248, m_tops.isEmpty() ? 0 : m_tops.last());
}

void DuoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // measure() itself changes the height, which leads back here; comparing widths only ends that
    // round.
    if (m_measuredWidth != width()) {
        measure();
        realize();
    }
}

void DuoList::paintEvent(QPaintEvent *)
{
    if (!m_notes.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(Theme::caption());
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(0, emptyTop, width(), 30), Qt::AlignHCenter | Qt::AlignTop, m_emptyText);
}

} // namespace vellora
