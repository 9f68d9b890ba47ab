#pragma once

#include "markdown/MarkdownTasks.h"
#include "records/Notes.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>

#include <functional>
#include <utility>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vellora {

class SearchField;
class TodoStore;

using NoteTaskPair = std::pair<halvero::MeetingNote, QList<halvero::NoteTask>>;

// One minutes record of the picker with its first pending tasks and how many
// it would add; records with nothing to add are dimmed and take no clicks.
class NoteTaskRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tasksShown = 3;

    NoteTaskRow(const halvero::MeetingNote &note, QList<halvero::NoteTask> tasks, std::function<void()> action,
                QWidget *parent = nullptr);
    const halvero::MeetingNote &note() const { return m_note; }
    const QList<halvero::NoteTask> &tasks() const { return m_tasks; }
    // The lines drawn under the date: three tasks at most, then the rest.
    QStringList taskLines() const;
    QString chipText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    halvero::MeetingNote m_note;
    QList<halvero::NoteTask> m_tasks;
    bool m_hover = false;
};

// The sheet of the to-do page that picks a minutes record whose open tasks
// join the list. It changes no data: the page imports what was picked.
class NoteTaskPicker : public QDialog {
    Q_OBJECT

public:
    NoteTaskPicker(TodoStore &store, std::function<void(const QString &noteID)> onPick, QWidget *parent = nullptr);

    // Records matching the search, those with pending tasks first, later
    // meetings first within each part.
    static QList<NoteTaskPair> rows(const TodoStore &store, const QString &search);

    void setSearch(const QString &search);
    QList<NoteTaskRow *> rowWidgets() const;
    QLabel *emptyLabel() const { return m_empty; }
    QAbstractButton *cancelButton() const { return m_cancel; }

private:
    void rebuild();

    TodoStore &m_store;
    std::function<void(const QString &)> m_onPick;
    QString m_search;
    SearchField *m_searchField;
    QLabel *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_card;
    QVBoxLayout *m_list;
    QAbstractButton *m_cancel;
};

} // namespace vellora
