/*
 * Turns toolbar commands into edits of the Markdown text in the current view. Each command takes a
 * snapshot through selection, works out the new text and the range to select on that copy, and
 * hands both to replace, the one place that changes the document. Offsets are positions in the
 * plain text and are used unchanged as cursor positions, so the two must agree unit for unit.
 */
#include "Writing/EditorProxy.h"

#include "markdown/MarkdownLines.h"
#include "markdown/MarkdownText.h"

#include <QScrollBar>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// An empty line counts as blank too; linePrefix relies on that for the gaps between paragraphs.
bool isBlank(QStringView line)
{
    for (QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

// "12. item": digits at the very start, then a full stop and a space.
bool isNumbered(QStringView line)
{
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit())
        ++digits;
    return digits > 0 && halvero::MDLine::startsWith(line, u". ", digits);
}

} // namespace

EditorProxy::EditorProxy(QObject *parent) : QObject(parent) {}

std::optional<EditorProxy::Selection> EditorProxy::selection() const
{
    NoteTextView *view = textView;
    if (!view)
        return std::nullopt;
    // selectionStart is never greater than selectionEnd, even when the user selected backwards, so
    // the commands need not order them.
    const QTextCursor cursor = view->textCursor();
    return Selection{view, view->plainText(), cursor.selectionStart(), cursor.selectionEnd()};
}

// from and to refer to the text before the edit, selectFrom to the text after it. Every caller has
// to allow for what it adds or removes ahead of the new selection.
void EditorProxy::replace(int from, int to, const QString &text, int selectFrom, int selectLength)
{
    NoteTextView *view = textView;
    if (!view || view->isReadOnly())
        return;
    QTextCursor cursor(view->document());
    // The edit block joins the deletion and the insertion into one undo step.
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();

    // Measured after the edit, as the new selection must lie within the new text; setPosition
    // refuses a position outside the document.
    const int length = int(view->plainText().size());
    cursor.setPosition(std::clamp(selectFrom, 0, length));
    cursor.setPosition(std::clamp(selectFrom + selectLength, 0, length), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    // A click on the toolbar may have taken the focus; giving it back lets the user type on at
    // once.
    view->setFocus(Qt::OtherFocusReason);
}

void EditorProxy::wrap(const QString &open, const std::optional<QString> &close, const QString &placeholder)
{
    const auto current = selection();
    if (!current)
        return;
    const QString closing = close.value_or(open);
    const QString &text = current->text;
    const int start = current->start;
    const int end = current->end;
    const QString selected = current->selected();

    const int o = int(open.size());
    const int c = int(closing.size());
    // The bounds come first, so marks are looked for only where the text has room on both sides.
    // In "a **b** c" with b selected, start is 4 and end is 5; both pairs of stars match, 2 to 7
    // becomes "b", and b stays selected at 2.
    if (start >= o && end + c <= text.size() && QStringView(text).mid(start - o, o) == open
        && QStringView(text).mid(end, c) == closing) {
        replace(start - o, end + c, selected, start - o, int(selected.size()));
        return;
    }
    const QString inner = selected.isEmpty() ? placeholder : selected;
    // The inner text starts after the opening mark and stays selected, so a placeholder is
    // overwritten by typing and a second call takes the marks off again.
    replace(start, end, open + inner + closing, start + o, int(inner.size()));
}

// Removes one mark at most, trying quote, heading and list in that order. "## Title" has two
// hashes and a space, so three characters go; "#tag" has no space after the hash and is not
// treated as a heading.
QString EditorProxy::strip(const QString &line)
{
    if (halvero::MDLine::startsWith(line, u"> "))
        return line.mid(2);
    qsizetype hashes = 0;
    while (halvero::MDLine::startsWith(line, u"#", hashes))
        ++hashes;
    if (hashes > 0 && halvero::MDLine::startsWith(line, u" ", hashes))
        return line.mid(hashes + 1);
    if (const auto prefix = halvero::Markdown::listPrefixLength(line))
        return line.mid(*prefix);
    return line;
}

void EditorProxy::linePrefix(const QString &prefix, bool ordered)
{
    const auto current = selection();
    if (!current)
        return;
    const QString &text = current->text;
    const int start = current->start;
    const int end = current->end;

    // The whole lines the selection touches, the last one's line feed
    // included.
    const int blockStart = start == 0 ? 0 : int(text.lastIndexOf(u'\n', start - 1)) + 1;
    // Looks at the last selected character, not the position after it. With "a\nb" and the range 0
    // to 2 selected, the selection ends just past the feed and the line "b" is left alone.
    const int lastChar = end > start ? end - 1 : start;
    const qsizetype feed = text.indexOf(u'\n', lastChar);
    const int blockEnd = feed < 0 ? int(text.size()) : int(feed) + 1;

    QString block = text.mid(blockStart, blockEnd - blockStart);
    const bool trailingFeed = block.endsWith(u'\n');
    // Without this, split would add an empty last line that is not part of the block. The feed is
    // put back when the lines are joined.
    if (trailingFeed)
        block.chop(1);
    QStringList lines = block.split(u'\n');

    // anyMarked turns true at the first non-blank line, marked or not. It keeps a block of blank
    // lines from counting as fully marked, which allMarked alone would claim.
    bool anyMarked = false;
    bool allMarked = true;
    for (const QString &line : lines) {
        if (isBlank(line))
            continue;
        anyMarked = true;
        const bool marked = ordered ? isNumbered(line) : halvero::MDLine::startsWith(line, prefix);
        allMarked = allMarked && marked;
    }
    allMarked = allMarked && anyMarked;

    // Every rewritten line loses its old mark first, so one mark replaces
    // another: a level-2 heading becomes level 1, a bullet a numbered item.
    const bool single = lines.size() == 1;
    int number = 0;
    for (QString &line : lines) {
        // Blank lines between others stay blank and use up no number: "a", "", "b" become "1. a",
        // "", "2. b". A blank line on its own does get the mark, so a list can be started on it.
        if (!single && isBlank(line))
            continue;
        const QString stripped = strip(line);
        if (allMarked)
            line = stripped;
        else
            line = (ordered ? QString::number(++number) + u". "_s : prefix) + stripped;
    }
    const QString result = lines.join(u'\n') + (trailingFeed ? u"\n"_s : QString());
    // One line leaves the caret at its end for typing. Several stay selected, so the same command
    // can be applied again to undo the marks.
    if (single)
        replace(blockStart, blockEnd, result, blockStart + int(lines.first().size()), 0);
    else
        replace(blockStart, blockEnd, result, blockStart, int(result.size()));
}

void EditorProxy::insertBlock(const QString &block, std::optional<int> caretOffset)
{
    const auto current = selection();
    if (!current)
        return;
    const int start = current->start;
    const QString lead = start > 0 && current->text.at(start - 1) != u'\n' ? u"\n"_s : QString();
    // With the caret at 5 after "hello", an offset of 4 gives 5 + 1 + 4 = 10, the 1 being the
    // added feed. The default of size + 1 lands past the closing feed, on the next line.
    const int caret = start + int(lead.size()) + caretOffset.value_or(int(block.size()) + 1);
    replace(start, current->end, lead + block + u'\n', caret, 0);
}

void EditorProxy::insertLink()
{
    const auto current = selection();
    if (!current)
        return;
    const QString selected = current->selected();
    const QString label = selected.isEmpty() ? u"链接文字"_s : selected;
    replace(current->start, current->end, u'[' + label + u"](https://)"_s, current->start + int(label.size()) + 3,
            8);
}

bool EditorProxy::replaceAll(const QString &text)
{
    NoteTextView *view = textView;
    // A read-only view keeps its text: the caller must save the new text
    // another way, so it must not hear that it was placed.
    if (!view || view->isReadOnly())
        return false;
    // Going through replace keeps this undoable, unlike setting the document's text anew, which
    // clears the undo history.
    replace(0, int(view->plainText().size()), text, 0, 0);
    view->verticalScrollBar()->setValue(0);
    return true;
}

} // namespace vellora
