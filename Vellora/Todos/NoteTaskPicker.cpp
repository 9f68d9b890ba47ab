/*
 * Shows the meeting notes that match a search, so that the user can pick one whose pending tasks
 * should join the to-do list. rows() filters and sorts the notes, and rebuild() turns the result
 * into NoteTaskRow buttons. A click passes the note's id to the onPick callback and then accepts
 * the dialog; the dialog itself does not add the tasks to the store. A new search, or a change in
 * the store's items or notes, leads back to rebuild(), which makes the rows afresh. Rows paint
 * themselves, so their size hint and painting have to use the same measures.
 */
#include "Todos/NoteTaskPicker.h"

#include "Support/RowDivider.h"
#include "Notes/NoteStore.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Chip.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/SearchField.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"
#include "Todos/TodoStore.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using halvero::MeetingNote;
using halvero::NoteTask;

namespace vellora {

// ---- NoteTaskRow

NoteTaskRow::NoteTaskRow(const MeetingNote &note, QList<NoteTask> tasks, std::function<void()> action,
                         QWidget *parent)
    : QAbstractButton(parent), m_note(note), m_tasks(std::move(tasks))
{
    setAttribute(Qt::WA_Hover);
    // A note with nothing to add stays in the list as a disabled button, which sends no clicks.
    setEnabled(!m_tasks.isEmpty());
    setCursor(m_tasks.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// Gives one line for each task up to tasksShown, then a single line counting the rest: two tasks
// over the limit end in "还有 2 条".
QStringList NoteTaskRow::taskLines() const
{
    QStringList lines;
    for (int i = 0; i < m_tasks.size() && i < tasksShown; ++i)
        lines << u"· "_s + m_tasks[i].text;
    if (m_tasks.size() > tasksShown)
        lines << u"还有 "_s + QString::number(m_tasks.size() - tasksShown) + u" 条"_s;
    return lines;
}

QString NoteTaskRow::chipText() const
{
    return m_tasks.isEmpty() ? u"没有新待办"_s : u"加入 "_s + QString::number(m_tasks.size()) + u" 条"_s;
}

// Adds up the heights that paintEvent() steps through: title, date, the shown tasks and the line
// for the rest, with 3 between lines and 10 above and below. A font or gap changed in one place
// must change in the other, or the last lines are cut off.
QSize NoteTaskRow::sizeHint() const
{
    double h = QFontMetricsF(Theme::bodyMedium()).height() + 3 + QFontMetricsF(Theme::meta()).height();
    const int shown = std::min<int>(int(m_tasks.size()), tasksShown);
    h += shown * (3 + QFontMetricsF(Theme::caption()).height());
    if (m_tasks.size() > tasksShown)
        h += 3 + QFontMetricsF(Theme::meta()).height();
    return QSize(400, int(std::ceil(h + 20)));
}

void NoteTaskRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover && !m_tasks.isEmpty())
        painter.fillRect(rect(), Theme::cardHover().color());
    // Set after the hover fill, so it fades the symbol and texts of a row without tasks and not
    // the background.
    painter.setOpacity(m_tasks.isEmpty() ? 0.6 : 1);
    const double left = 12;
    Symbols::paint(painter, QRectF(left, 10 + 2, symbolSide(13), symbolSide(13)), u"doc.text"_s, Theme::text3().color());
    const double x = left + symbolSide(13) + 10;

    // The trailing part first, so the texts know how far they may go.
    double right = width() - 12;
    // Either branch moves the right edge in by the width of its part and a gap of 10. In a row 500
    // wide with a chip of 80, it goes from 488 to 398.
    if (m_tasks.isEmpty()) {
        painter.setFont(Theme::meta());
        painter.setPen(Theme::text3().color());
        const double w = QFontMetricsF(Theme::meta()).horizontalAdvance(chipText());
        painter.drawText(QRectF(right - w, 10, w, QFontMetricsF(Theme::meta()).height()), Qt::AlignRight, chipText());
        right -= w + 10;
    } else {
        const double w = Chip::widthFor(chipText(), u"plus"_s);
        Chip::paint(painter, QRectF(right - w, 10, w, Chip::fixedHeight), chipText(), u"plus"_s,
                    AccentStore::shared().color().color());
        right -= w + 10;
    }
    // Never below zero, even when the trailing part takes more room than the row has.
    const double textWidth = std::max(0.0, right - x);
    double y = 10;
    // Draws one line at the current y, shortened with an ellipsis to the free width, then moves y
    // past it and the gap.
    const auto line = [&](const QString &text, const QFont &font, const QColor &colour, double gap) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(x, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, textWidth));
        y += metrics.height() + gap;
    };
    line(m_note.meta.title, Theme::bodyMedium(), Theme::text().color(), 3);
    line(Fmt::dateTime(m_note.meta.date), Theme::meta(), Theme::text3().color(), 3);
    const QStringList lines = taskLines();
    for (int i = 0; i < lines.size(); ++i) {
        // Only the line counting the rest can have this index, since the task lines before it run
        // from 0 to tasksShown - 1. It takes the smaller font that sizeHint() reckoned for it.
        const bool rest = i == tasksShown;
        line(lines[i], rest ? Theme::meta() : Theme::caption(), (rest ? Theme::text3() : Theme::text2()).color(), 3);
    }
}

void NoteTaskRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NoteTaskRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- NoteTaskPicker

NoteTaskPicker::NoteTaskPicker(TodoStore &store, std::function<void(const QString &)> onPick, QWidget *parent)
    : QDialog(parent), m_store(store), m_onPick(std::move(onPick))
{
    setWindowTitle(u"关联会议纪要"_s);
    setWindowModality(Qt::WindowModal);
    setFixedSize(540, 520);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new ThemedLabel(u"关联会议纪要"_s, Theme::title(), Theme::text(), this));
    titles->addWidget(new ThemedLabel(u"纪要里未完成的 - [ ] 待办会加进清单，两边勾选状态同步"_s, Theme::meta(),
                                      Theme::text3(), this));
    header->addLayout(titles);
    header->addStretch(1);
    m_searchField = new SearchField(u"搜索纪要"_s, 180, this);
    connect(m_searchField, &SearchField::textChanged, this, &NoteTaskPicker::setSearch);
    header->addWidget(m_searchField, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_empty = new ThemedLabel(QString(), Theme::body(), Theme::text3(), this);
    m_empty->setAlignment(Qt::AlignCenter);
    // The message and the scroll area share the same stretch. rebuild() shows just one of them,
    // and that one fills the space between header and footer.
    column->addWidget(m_empty, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThinScrollBar::apply(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    m_card = new CardFrame(10, holder);
    m_list = new QVBoxLayout(m_card);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    holderColumn->addWidget(m_card);
    // Takes up the spare height, so that a short list stays at the top instead of its rows being
    // stretched.
    holderColumn->addStretch(1);
    m_scroll->setWidget(holder);
    column->addWidget(m_scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancel = new AppButton(u"取消"_s, false, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    column->addLayout(footer);

    // A palette stores plain colours, so the canvas colour has to be resolved and set again
    // whenever the appearance changes. The holder needs it as well, because QScrollArea::setWidget
    // turns on its background fill.
    const auto applyCanvas = [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Theme::canvas().color());
        setPalette(palette);
        QPalette inner = m_scroll->palette();
        inner.setColor(QPalette::Window, Theme::canvas().color());
        m_scroll->setPalette(inner);
        m_scroll->widget()->setPalette(inner);
    };
    applyCanvas();
    connect(&Appearance::shared(), &Appearance::changed, this, applyCanvas);
    // If the pick callback changes the store, these can run rebuild() while the clicked row is
    // still handling its click.
    connect(&m_store, &TodoStore::itemsChanged, this, &NoteTaskPicker::rebuild);
    connect(&m_store.notes, &NoteStore::notesChanged, this, &NoteTaskPicker::rebuild);
    rebuild();
}

QList<NoteTaskPair> NoteTaskPicker::rows(const TodoStore &store, const QString &search)
{
    QList<NoteTaskPair> rows;
    for (const MeetingNote &note : store.notes.notes())
        if (note.matches(search))
            rows.append({note, store.pendingTasks(note)});
    // Notes with pending tasks come first, and within each group the newest leads. A note of 1 May
    // with tasks, one of 3 May without and one of 2 May with tasks come out as 2, 1, 3 May. Equal
    // dates keep the store's order.
    std::stable_sort(rows.begin(), rows.end(), [](const NoteTaskPair &a, const NoteTaskPair &b) {
        const int emptyA = a.second.isEmpty() ? 1 : 0;
        const int emptyB = b.second.isEmpty() ? 1 : 0;
        if (emptyA != emptyB)
            return emptyA < emptyB;
        return b.first.meta.date < a.first.meta.date;
    });
    return rows;
}

void NoteTaskPicker::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    // Stored before the field is updated: setText() may report the change back to this method, and
    // the comparison above then ends that nested call.
    m_search = search;
    if (m_searchField->text() != search)
        m_searchField->setText(search);
    rebuild();
}

// The layout also holds the dividers, which the cast leaves out.
QList<NoteTaskRow *> NoteTaskPicker::rowWidgets() const
{
    QList<NoteTaskRow *> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *row = qobject_cast<NoteTaskRow *>(m_list->itemAt(i)->widget()))
            if (!row->isHidden())
                rows.append(row);
    return rows;
}

void NoteTaskPicker::rebuild()
{
    // The clicked row may be the caller: old rows go on the next turn.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden at once to keep it from
            // showing among the new ones.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
    const QList<NoteTaskPair> found = rows(m_store, m_search);
    bool first = true;
    for (const auto &[note, tasks] : found) {
        // Dividers go before each row but the first, so three notes get two.
        if (!first) {
            auto *divider = new QWidget(m_card);
            auto *line = new QHBoxLayout(divider);
            line->setContentsMargins(14, 0, 0, 0);
            line->addWidget(new RowDivider(divider));
            m_list->addWidget(divider);
        }
        first = false;
        // The click comes after the local list of pairs is gone, so the lambda keeps its own copy
        // of the id.
        const QString id = note.id;
        m_list->addWidget(new NoteTaskRow(note, tasks, [this, id] {
            // The callback runs before the dialog closes, so whatever it does to the store happens
            // while the picker is still open.
            m_onPick(id);
            accept();
        }, m_card));
    }
    // Tells an empty store from a search without matches. The text is set on every rebuild, though
    // it shows only when no row was found.
    m_empty->setText(m_store.notes.notes().isEmpty() ? u"还没有会议纪要"_s : u"没有找到相关纪要"_s);
    m_empty->setVisible(found.isEmpty());
    m_scroll->setVisible(!found.isEmpty());
}

} // namespace vellora
