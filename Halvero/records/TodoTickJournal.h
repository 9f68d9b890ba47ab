#pragma once

#include <QList>
#include <QString>

namespace halvero {

// A tick of a to-do taken from the minutes whose task line has not been
// written yet: the to-do's new state is saved first, the line after it.
struct PendingTick {
    QString todoID;
    QString noteID;
    QString text;         // the task line, found again by its text
    bool done = false;    // the state the line is to get
    bool lineWas = false; // the line's state when the to-do was ticked

    bool operator==(const PendingTick &) const = default;
};

// The ticks still on their way into the minutes, kept in a hidden file
// beside todos.json. A to-do and its line that disagree after a crash or a
// failed minutes write are judged by it: a line still as it was when the
// to-do was ticked gets the to-do's state; a line changed since wins.
class TodoTickJournal {
public:
    static inline const QString fileName = QStringLiteral(".todo-ticks.json");

    explicit TodoTickJournal(QString root);

    QString file() const;
    // Empty when the file is missing or unreadable: every line then wins.
    QList<PendingTick> load() const;
    // Removes the file when nothing is pending. Throws FileError.
    void save(const QList<PendingTick> &ticks) const;

private:
    QString m_root;
};

} // namespace halvero
