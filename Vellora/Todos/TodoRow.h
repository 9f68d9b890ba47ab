#pragma once

#include "Support/CardSurface.h"
#include "records/Todos.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

class QMenu;

namespace vellora {

class DueButton;
class IconButton;
class MetaButton;
class OwnerButton;
class ThemedLabel;
class TodoCheckbox;
class TodoStore;

// The inline title editor: Return commits, Shift+Return breaks the line,
// and it grows with its text.
class TodoTitleEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TodoTitleEditor(QWidget *parent = nullptr);
    QSize sizeHint() const override;

signals:
    void submitted();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// One stored to-do on the page, as a card: tick box, title (double-click to
// edit), chips for due date, owner and source minutes, and a menu. It
// writes only through the store, by the to-do's id.
class TodoRow : public CardFrame {
    Q_OBJECT

public:
    TodoRow(const halvero::TodoItem &item, TodoStore &store, QStringList recent,
            std::function<void(const QString &noteID)> onOpenNote, QWidget *parent = nullptr);

    const halvero::TodoItem &item() const { return m_item; }
    // A publish of the store: the row follows without closing an open
    // editor or popover.
    void setItem(const halvero::TodoItem &item, const QStringList &recent);
    // Whether the user is in the middle of something on this row.
    bool busy() const;

    void beginEdit();
    void commit();
    bool editing() const { return m_editing; }
    // The entries of the ellipsis and the context menu.
    void fillMenu(QMenu *menu);

    TodoCheckbox *checkbox() const { return m_checkbox; }
    ThemedLabel *titleLabel() const { return m_title; }
    TodoTitleEditor *titleEditor() const { return m_editor; }
    DueButton *dueButton() const { return m_due; }
    OwnerButton *ownerButton() const { return m_owner; }
    MetaButton *sourceButton() const { return m_source; }
    ThemedLabel *dayLabel() const { return m_day; }
    IconButton *menuButton() const { return m_menu; }

    // Ticks and deletions from the row itself animate the list this long.
    static constexpr int changeMilliseconds = 150;

signals:
    // Comes just before a change of the store the list should animate.
    void changing(int milliseconds);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    bool sourceExists() const;

    halvero::TodoItem m_item;
    TodoStore &m_store;
    QStringList m_recent;
    std::function<void(const QString &)> m_onOpenNote;
    bool m_editing = false;
    TodoCheckbox *m_checkbox;
    ThemedLabel *m_title;
    TodoTitleEditor *m_editor;
    DueButton *m_due;
    OwnerButton *m_owner;
    MetaButton *m_source;
    ThemedLabel *m_day;
    IconButton *m_menu;
};

} // namespace vellora
