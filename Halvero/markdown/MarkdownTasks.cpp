/*
 * Finds the task items of a note and flips their boxes, working on text whose line ends normalize
 * has unified. tasks walks the lines and tracks code fences, toggleTask goes to one line by
 * counting line ends, and setTask hands the line index of the first to the second. Such an index
 * holds only for the text it was taken from.
 */
#include "markdown/MarkdownTasks.h"

#include "markdown/Markdown.h"
#include "markdown/MarkdownLines.h"
#include "text/Text.h"

#include <optional>

namespace halvero::Markdown {

namespace {

// "[ ]" gives false, "[x]" and "[X]" give true, each a whole three
// characters at `at`.
std::optional<bool> boxAt(QStringView text, qsizetype at)
{
    if (MDLine::startsWith(text, u"[ ]", at))
        return false;
    if (MDLine::startsWith(text, u"[x]", at) || MDLine::startsWith(text, u"[X]", at))
        return true;
    return std::nullopt;
}

} // namespace

QList<NoteTask> tasks(const QString &text)
{
    QList<NoteTask> out;
    const QString normalized = normalize(text);
    std::optional<QString> openFence;
    int index = 0;
    for (QStringView line : QStringView(normalized).split(u'\n')) {
        const int lineIndex = index++;
        if (const auto fence = MDLine::fence(line)) {
            // Only the marker that opened a block closes it, so a "~~~" line within a "```" block
            // is passed over as content.
            if (!openFence)
                openFence = fence->marker;
            else if (fence->marker == *openFence)
                openFence.reset();
            continue;
        }
        if (openFence)
            continue;
        const auto marker = MDLine::listMarker(line);
        if (!marker)
            continue;
        const auto done = boxAt(marker->text, 0);
        if (!done)
            continue;
        const QString rest = Text::trimmingWhitespace(QStringView(marker->text).sliced(3)).toString();
        if (!rest.isEmpty())
            out.append(NoteTask{lineIndex, rest, *done});
    }
    return out;
}

QString setTask(const QString &text, const QString &taskText, bool done)
{
    for (const NoteTask &task : tasks(text)) {
        if (task.text != taskText)
            continue;
        if (task.done == done)
            return text;
        return toggleTask(text, task.line);
    }
    return text;
}

QString toggleTask(const QString &text, int line)
{
    if (line < 0)
        return text;
    QString normalized = normalize(text);
    // Find the line by its ends alone: a 1 MB note is toggled on every click.
    qsizetype start = 0;
    for (int i = 0; i < line; ++i) {
        start = normalized.indexOf(u'\n', start);
        if (start < 0)
            return text;
        ++start;
    }
    qsizetype end = normalized.indexOf(u'\n', start);
    if (end < 0)
        end = normalized.size();
    const QStringView lineText = QStringView(normalized).sliced(start, end - start);
    const auto marker = MDLine::listMarker(lineText);
    if (!marker)
        return text;
    // The prefix length counts from the start of the line, so the box is looked for where the
    // marker's text begins.
    const qsizetype at = marker->prefixLength;
    const auto done = boxAt(lineText, at);
    if (!done)
        return text;
    // The unit between the brackets is replaced, so the length stays the same: for "- [ ] a"
    // starting at 10 it is 10 + 2 + 1 = 13. lineText views this string and must not be used after
    // the write.
    normalized[start + at + 1] = *done ? u' ' : u'x';
    return normalized;
}

} // namespace halvero::Markdown
