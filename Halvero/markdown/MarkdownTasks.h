#pragma once

#include <QList>
#include <QString>

namespace halvero {

// One task list item of a note.
struct NoteTask {
    int line = 0;  // line index after line-end normalisation
    QString text;  // after the box, trimmed; never empty
    bool done = false;
    bool operator==(const NoteTask &) const = default;
};

namespace Markdown {

// The task items outside code fences and quotes, in text order.
QList<NoteTask> tasks(const QString &text);
// Ticks or clears the first task with exactly this text; later tasks with the
// same text are left alone even when the first already has the wanted state.
QString setTask(const QString &text, const QString &taskText, bool done);
// Flips the box of the list item on that line. An unchanged result is the
// input itself; a changed one has "\n" line ends throughout.
QString toggleTask(const QString &text, int line);

} // namespace Markdown
} // namespace halvero
