/*
 * Gives a Markdown text view its list behaviour for Return, Tab and Shift+Tab. Each override looks
 * at the line holding the selection's start, asks LiveMarkdown what it is, and passes the key to
 * NoteTextView when the line does not qualify. Both tab keys share indentListLine, whose result
 * says whether the key is already dealt with.
 */
#include "Duo/DuoTextView.h"

#include "markdown/LiveMarkdown.h"

#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace vellora {

DuoTextView::DuoTextView(QWidget *parent) : NoteTextView(parent)
{
}

void DuoTextView::insertNewline()
{
    const QTextCursor cursor = textCursor();
    const QTextBlock block = document()->findBlock(cursor.selectionStart());
    const int lineStart = block.position();
    // With a selection, or with the caret at column 0, Return goes to the base class, so no marker
    // is put in for it.
    if (!cursor.hasSelection() && cursor.position() > lineStart) {
        if (const auto continuation = halvero::LiveMarkdown::continuation(block.text())) {
            if (*continuation) {
                replaceRange(cursor.position(), cursor.position(), u"\n"_s + **continuation);
            } else {
                // An item with nothing after its marker ends the list: the
                // marker goes, the line stays.
                replaceRange(lineStart, lineStart + block.length() - 1, QString());
            }
            return;
        }
    }
    NoteTextView::insertNewline();
}

void DuoTextView::insertTab()
{
    if (!indentListLine(+1))
        NoteTextView::insertTab();
}

void DuoTextView::insertBacktab()
{
    if (!indentListLine(-1))
        NoteTextView::insertBacktab();
}

bool DuoTextView::indentListLine(int by)
{
    using halvero::LiveMarkdown::Block;
    const QTextCursor old = textCursor();
    const int start = old.selectionStart();
    const int length = old.selectionEnd() - start;
    const QTextBlock block = document()->findBlock(start);
    const QString line = block.text();
    const Block kind = halvero::LiveMarkdown::block(line);
    if (!std::holds_alternative<Block::Bullet>(kind.value) && !std::holds_alternative<Block::Ordered>(kind.value))
        return false;
    // True without a change: the key counts as handled and the base class does not get it.
    if (isReadOnly())
        return true;

    const int lineStart = block.position();
    int newStart = start;
    QTextCursor edit(document());
    edit.beginEditBlock();
    if (by > 0) {
        edit.setPosition(lineStart);
        edit.insertText(u"  "_s);
        newStart = start + 2;
    } else {
        int spaces = 0;
        while (spaces < line.size() && line.at(spaces) == u' ')
            ++spaces;
        const int removed = std::min(spaces, 2);
        if (removed == 0) {
            edit.endEditBlock();
            return true;
        }
        edit.setPosition(lineStart);
        edit.setPosition(lineStart + removed, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        // A caret within the removed spaces stops at the line start: from column 1, taking off 2
        // would land in the line above.
        newStart = std::max(lineStart, start - removed);
    }
    edit.endEditBlock();

    // characterCount() includes the final paragraph separator. Outdenting a lone, fully selected "
    // - a" leaves 3 characters, so the selection's end, 0 + 5, is cut to 3.
    const int total = document()->characterCount() - 1;
    QTextCursor selection(document());
    selection.setPosition(std::min(newStart, total));
    selection.setPosition(std::min(newStart + length, total), QTextCursor::KeepAnchor);
    setTextCursor(selection);
    return true;
}

} // namespace vellora
