#include "Todos/TodoRow.h"

#include "Notes/NoteStore.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/ThemedLabel.h"
#include "Todos/TodoControls.h"
#include "Todos/TodoStore.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using halvero::TodoItem;
using halvero::TodoOwner;

namespace vellora {

// ---- TodoTitleEditor

TodoTitleEditor::TodoTitleEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(Theme::bodyMedium());
    setPlaceholderText(u"待办内容"_s);
    // No scroll bars are needed because the editor grows with its text through sizeHint.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the editor instead of inserting a tab, and leaving it commits the title.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"background: transparent;"_s);
    // Asks the layout to query sizeHint again after each change, which is what makes the editor
    // grow and shrink.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

QSize TodoTitleEditor::sizeHint() const
{
    const double lineHeight = QFontMetricsF(font()).lineSpacing();
    // The document of a QPlainTextEdit gives its height in lines, not pixels, hence the
    // multiplication below. Three lines of 18.4 give 55.2 + 4 = 59.2, rounded up to 60. At least
    // one line is counted.
    const int lines = std::max(1, int(document()->size().height()));
    return QSize(QPlainTextEdit::sizeHint().width(), int(std::ceil(lines * lineHeight + 4)));
}

void TodoTitleEditor::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter submit and are not passed on, so no line break gets into the
    // text. With Shift held they reach the base class and break the line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TodoTitleEditor::focusOutEvent(QFocusEvent *event)
{
    // The base class finishes its own handling first, since a listener may hide the editor in
    // response to the signal.
    QPlainTextEdit::focusOutEvent(event);
    emit focusLost();
}

// ---- TodoRow

TodoRow::TodoRow(const TodoItem &item, TodoStore &store, QStringList recent,
                 std::function<void(const QString &)> onOpenNote, QWidget *parent)
    : CardFrame(12, parent), m_item(item), m_store(store), m_recent(std::move(recent)),
      m_onOpenNote(std::move(onOpenNote))
{
    setAttribute(Qt::WA_Hover);
    // The callbacks capture the id by value and look the item up in the store, so they do not
    // depend on the item passed in here.
    const QString id = item.id;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    m_checkbox = new TodoCheckbox(item.done, [this, id] {
        // Sent before the store is touched, so that a listener knows of the change before it
        // happens.
        emit changing(changeMilliseconds);
        m_store.toggle(id);
    }, this);
    auto *boxColumn = new QVBoxLayout;
    boxColumn->setContentsMargins(0, 1, 0, 0);
    boxColumn->addWidget(m_checkbox);
    boxColumn->addStretch(1);
    row->addLayout(boxColumn);

    auto *body = new QVBoxLayout;
    body->setSpacing(6);
    m_title = new ThemedLabel(QString(), Theme::bodyMedium(), Theme::text(), this);
    m_title->setWordWrap(true);
    m_title->setToolTip(u"双击修改"_s);
    m_title->setTextFormat(Qt::PlainText);
    // Lets eventFilter see the label's double-clicks.
    m_title->installEventFilter(this);
    body->addWidget(m_title);
    m_editor = new TodoTitleEditor(this);
    m_editor->hide();
    // Both signals can arrive for a single edit; commit ignores the second.
    connect(m_editor, &TodoTitleEditor::submitted, this, &TodoRow::commit);
    connect(m_editor, &TodoTitleEditor::focusLost, this, &TodoRow::commit);
    body->addWidget(m_editor);

    auto *meta = new QHBoxLayout;
    // The -6 cancels MetaButton's horizontal padding of 6, so that the first chip's symbol lines
    // up with the title while its hover fill extends to the left.
    meta->setContentsMargins(-6, 0, 0, 0);
    meta->setSpacing(2);
    // Overdue starts as false and is worked out by refresh() at the end of the constructor.
    m_due = new DueButton(item.due, item.dueHasTime, false,
                          [this, id](std::optional<QDateTime> due, bool hasTime) {
                              m_store.update(id, [&](TodoItem &t) {
                                  t.due = due;
                                  // Without a due date there can be no specific time, whatever the
                                  // chip reports.
                                  t.dueHasTime = due ? hasTime : false;
                              });
                          },
                          this);
    meta->addWidget(m_due);
    m_owner = new OwnerButton(item.owner, item.assignee, m_recent,
                              [this, id](TodoOwner owner, std::optional<QString> name) {
                                  m_store.update(id, [&](TodoItem &t) {
                                      t.owner = owner;
                                      // A name is stored only while someone else is the owner;
                                      // switching to me drops it.
                                      t.assignee = owner == TodoOwner::others ? name : std::nullopt;
                                  });
                              },
                              this);
    meta->addWidget(m_owner);
    m_source = new MetaButton(u"打开来源纪要"_s, [this] {
        // Reads m_item at the time of the click, so the chip follows a source that setItem has
        // changed.
        if (m_item.source)
            m_onOpenNote(m_item.source->noteID);
    }, this);
    meta->addWidget(m_source);
    m_day = new ThemedLabel(QString(), Theme::meta(), Theme::text3(), this);
    m_day->setContentsMargins(6, 0, 0, 0);
    meta->addWidget(m_day);
    meta->addStretch(1);
    body->addLayout(meta);
    row->addLayout(body, 1);
    row->addSpacing(8 - 12);

    m_menu = new IconButton(u"ellipsis"_s, QString(), Theme::text3(), 24, this);
    connect(m_menu, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        // Filled on each opening, so the entries match the item's present state.
        fillMenu(&menu);
        menu.exec(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
    });
    auto *menuColumn = new QVBoxLayout;
    menuColumn->addWidget(m_menu);
    menuColumn->addStretch(1);
    row->addLayout(menuColumn);
    // Must come last, since it writes to all the widgets created above.
    refresh();
}

// An edit in progress is not disturbed: refresh() writes to the hidden label, and the editor gets
// its text only in beginEdit.
void TodoRow::setItem(const TodoItem &item, const QStringList &recent)
{
    if (item == m_item && recent == m_recent)
        return;
    m_item = item;
    m_recent = recent;
    refresh();
}

bool TodoRow::busy() const
{
    return m_editing || m_due->isOpen() || m_owner->isOpen();
}

// The item may still name a source note that the note store no longer has, so the store is asked
// each time.
bool TodoRow::sourceExists() const
{
    return m_item.source && m_store.notes.note(m_item.source->noteID).has_value();
}

void TodoRow::refresh()
{
    m_checkbox->setDone(m_item.done);
    QFont font = Theme::bodyMedium();
    font.setStrikeOut(m_item.done);
    m_title->setFont(font);
    m_title->setColour(m_item.done ? Theme::text3() : Theme::text());
    m_title->setText(m_item.title);

    // Overdue is judged against the clock at the moment of the refresh.
    m_due->setValues(m_item.due, m_item.dueHasTime, m_item.isOverdue(Fmt::now(), Fmt::cal()));
    m_owner->setValues(m_item.owner, m_item.assignee, m_recent);
    m_source->setVisible(m_item.source.has_value());
    if (m_item.source) {
        const bool exists = sourceExists();
        // A source whose note is gone keeps its title as information, but the chip is faded and
        // cannot be clicked.
        m_source->setEnabled(exists);
        m_source->setLabel(u"doc.text"_s, m_item.source->noteTitle, Theme::text3(), exists ? 1 : 0.6);
    }
    // A finished item without a completion date falls back to its creation date.
    m_day->setText(m_item.done ? u"完成于 "_s + Fmt::shortDay(m_item.completed.value_or(m_item.created))
                               : u"创建于 "_s + Fmt::shortDay(m_item.created));
    m_day->setToolTip(u"创建于 "_s + Fmt::dateTime(m_item.created));
    // The same strengths as in enterEvent and leaveEvent, so a refresh under the pointer does not
    // dim the button.
    m_menu->setTint(Theme::text3().withAlpha(hover() ? 1 : 0.55));
}

void TodoRow::beginEdit()
{
    m_editor->setPlainText(m_item.title);
    m_editing = true;
    m_title->hide();
    m_editor->show();
    // Focus waits for the next turn of the event loop, after the double-click or menu that led
    // here has been dealt with. With the editor as context, the call is dropped if the editor is
    // destroyed first.
    QTimer::singleShot(0, m_editor, [editor = m_editor] {
        editor->setFocus(Qt::OtherFocusReason);
        editor->moveCursor(QTextCursor::End);
    });
}

void TodoRow::commit()
{
    if (!m_editing)
        return;
    // Cleared before the editor is hidden: hiding takes its focus away, and focusLost then calls
    // this function again, which must return at the check above.
    m_editing = false;
    const QString text = m_editor->toPlainText().trimmed();
    m_editor->hide();
    m_title->show();
    // Text that is empty after trimming leaves the store alone, so the old title stays.
    if (!text.isEmpty())
        m_store.update(m_item.id, [&](TodoItem &t) { t.title = text; });
}

void TodoRow::fillMenu(QMenu *menu)
{
    const QString id = m_item.id;
    // The store is reached by id, so an entry chosen after the row has gone
    // does nothing harmful.
    TodoStore *store = &m_store;
    menu->addAction(m_item.done ? u"标记为未完成"_s : u"标记为完成"_s, menu, [store, id] { store->toggle(id); });
    menu->addAction(u"修改内容"_s, this, &TodoRow::beginEdit);
    menu->addSeparator();
    QAction *mine = menu->addAction(u"我负责"_s, menu, [store, id] {
        store->update(id, [](TodoItem &t) {
            // Taking the item over also clears the name, matching what the owner chip's callback
            // stores.
            t.owner = TodoOwner::me;
            t.assignee.reset();
        });
    });
    // The entry for the present owner is disabled, as choosing it would change nothing.
    mine->setEnabled(m_item.owner != TodoOwner::me);
    QAction *others = menu->addAction(u"别人交付给我…"_s, menu,
                                      [store, id] { store->update(id, [](TodoItem &t) { t.owner = TodoOwner::others; }); });
    others->setEnabled(m_item.owner != TodoOwner::others);
    if (sourceExists()) {
        menu->addSeparator();
        // Copied, so the entry opens the note that was the source when the menu was filled.
        const QString noteID = m_item.source->noteID;
        menu->addAction(u"打开来源纪要"_s, this, [this, noteID] { m_onOpenNote(noteID); });
    }
    menu->addSeparator();
    // Only the signal needs the row itself. If the row has gone, it is skipped and the item is
    // still removed.
    QPointer<TodoRow> self(this);
    menu->addAction(u"删除"_s, menu, [self, store, id] {
        if (self)
            emit self->changing(changeMilliseconds);
        store->remove(id);
    })->setProperty("destructive", true);
}

void TodoRow::enterEvent(QEnterEvent *event)
{
    // setHover records the state that refresh() reads for the menu button's tint.
    setHover(true);
    m_menu->setTint(Theme::text3());
    CardFrame::enterEvent(event);
}

void TodoRow::leaveEvent(QEvent *event)
{
    setHover(false);
    m_menu->setTint(Theme::text3().withAlpha(0.55));
    CardFrame::leaveEvent(event);
}

// Offers the same entries as the menu button, but opens them at the pointer.
void TodoRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    fillMenu(&menu);
    menu.exec(event->globalPos());
}

bool TodoRow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the title's double-click is consumed here; everything else keeps its usual handling in
    // the base class.
    if (watched == m_title && event->type() == QEvent::MouseButtonDblClick) {
        beginEdit();
        return true;
    }
    return CardFrame::eventFilter(watched, event);
}

} // namespace vellora
