/*
 * Turns typing, pasting and dropping into plain-text edits of one QTextDocument. Pastes and drops
 * both ask fileUrls which local files they carry, pass those to the import hook and place the
 * Markdown it returns through insertSnippet, which ends in replaceRange. Return and the tab keys
 * go from keyPressEvent to virtual hooks, and m_key holds the current event while they run. Before
 * a key press arrives, event() may leave the key to a shortcut of the window.
 */
#include "Writing/NoteTextView.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace vellora {

NoteTextView::NoteTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setAcceptDrops(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QString NoteTextView::plainText() const
{
    // toPlainText() would also turn no-break spaces into spaces; a note must
    // come back exactly as it was typed.
    QString text = document()->toRawText();
    // The raw text separates blocks with U+2029. Swapping one unit for one keeps each index equal
    // to the document position, which insertSnippet relies on.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QList<QUrl> NoteTextView::fileUrls(const QMimeData *data)
{
    QList<QUrl> out;
    if (!data)
        return out;
    // Remote URLs and repeats are dropped here, so a clipboard holding only web links counts as
    // carrying no files.
    const auto add = [&out](const QUrl &url) {
        if (url.isLocalFile() && !out.contains(url))
            out.append(url);
    };
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls())
            add(url);
    }
    // Read only when the uri-list gave no local file.
    if (out.isEmpty() && data->hasFormat(u"x-special/gnome-copied-files"_s)) {
        // "copy" or "cut", then one URL a line.
        const QStringList lines = QString::fromUtf8(data->data(u"x-special/gnome-copied-files"_s)).split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (!line.isEmpty())
                add(QUrl(line));
        }
    }
    return out;
}

// Does no clamping, so callers pass positions inside the document. With from equal to to it is a
// plain insertion.
bool NoteTextView::replaceRange(int from, int to, const QString &text)
{
    if (isReadOnly())
        return false;
    QTextCursor cursor(document());
    // Groups the removal of the old range with the insertion, so one undo restores both.
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
    // The edit ran on a separate cursor; handing it to the view is what moves the visible caret
    // behind the new text.
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void NoteTextView::insertSnippet(const QString &snippet, int from, int to)
{
    const QString text = plainText();
    // Positions may be stale, for instance when an import hook changed the text, so they are
    // forced into the text, and to never falls before from.
    from = std::clamp(from, 0, int(text.size()));
    to = std::clamp(to, from, int(text.size()));
    // In "ab\ncd", position 3 starts a line and S goes in as "S\n"; position 4 does not, so
    // "\nS\n" is inserted and gives "ab\nc\nS\nd".
    const bool startsLine = from == 0 || text.at(from - 1) == u'\n';
    replaceRange(from, to, (startsLine ? QString() : u"\n"_s) + snippet + u'\n');
}

void NoteTextView::pastePlainText(const QString &text)
{
    const QTextCursor cursor = textCursor();
    replaceRange(cursor.selectionStart(), cursor.selectionEnd(), text);
}

void NoteTextView::insertNewline()
{
    QTextCursor cursor = textCursor();
    cursor.insertBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void NoteTextView::insertTab()
{
    // The qualified call goes straight to the base class, so it does not come back through
    // keyPressEvent and loop. Without a key event, a literal tab is inserted instead.
    if (m_key)
        QTextEdit::keyPressEvent(m_key);
    else
        textCursor().insertText(u"\t"_s);
}

void NoteTextView::insertBacktab()
{
    if (m_key)
        QTextEdit::keyPressEvent(m_key);
}

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool commandKeys = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    m_key = event;
    // Clears the pointer on every return path, since the event does not outlive this call.
    const auto done = qScopeGuard([this] { m_key = nullptr; });
    // Ctrl, Alt and Meta combinations skip the hooks. Shift does not, so Shift+Return also starts
    // a new block.
    if (!isReadOnly() && !commandKeys) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            insertNewline();
            event->accept();
            return;
        case Qt::Key_Tab:
            if (mods & Qt::ShiftModifier)
                insertBacktab();
            else
                insertTab();
            event->accept();
            return;
        case Qt::Key_Backtab:
            insertBacktab();
            event->accept();
            return;
        default:
            break;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// Disabled shortcuts and actions do not count, so their keys stay with the editor.
bool NoteTextView::windowHoldsShortcut(const QKeySequence &sequence) const
{
    const QWidget *top = window();
    for (const QShortcut *shortcut : top->findChildren<QShortcut *>()) {
        if (shortcut->isEnabled() && shortcut->keys().contains(sequence))
            return true;
    }
    for (const QAction *action : top->findChildren<QAction *>()) {
        if (action->isEnabled() && action->shortcuts().contains(sequence))
            return true;
    }
    return false;
}

bool NoteTextView::event(QEvent *event)
{
    // The text control claims some Ctrl keys for Emacs-style editing (Ctrl+K
    // deletes to the line end, Ctrl+E goes there). A command of the window on
    // the same keys is what the user means, so the view lets it through.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && windowHoldsShortcut(QKeySequence(key->keyCombination()))) {
            // An ignored override lets Qt go on to shortcut matching; accepting it would deliver
            // the key here as ordinary typing. Returning true keeps the base class from accepting
            // it.
            event->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

bool NoteTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return !fileUrls(source).isEmpty() || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void NoteTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    // A file wins over the text naming it and over a picture of it; text
    // wins over a picture; pasted styles never arrive.
    const QList<QUrl> files = fileUrls(source);
    if (!files.isEmpty() && importFiles) {
        // An empty snippet means the files were handled, so the paste ends with nothing inserted.
        // Only nullopt falls through to the text and then the picture.
        if (const std::optional<QString> snippet = importFiles(files)) {
            if (!snippet->isEmpty()) {
                // The selection is read after the hook has run, so the snippet lands where the
                // caret is by then.
                const QTextCursor cursor = textCursor();
                insertSnippet(*snippet, cursor.selectionStart(), cursor.selectionEnd());
            }
            return;
        }
    }
    if (source->hasText()) {
        pastePlainText(source->text());
        return;
    }
    if (source->hasImage() && importImage) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            if (const std::optional<QString> snippet = importImage(image)) {
                const QTextCursor cursor = textCursor();
                insertSnippet(*snippet, cursor.selectionStart(), cursor.selectionEnd());
                return;
            }
        }
    }
}

void NoteTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!fileUrls(event->mimeData()).isEmpty() && !isReadOnly()) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

// Repeats the test of dragEnterEvent, because Qt asks again as the drag moves and the base class
// would otherwise decide about files.
void NoteTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!fileUrls(event->mimeData()).isEmpty() && !isReadOnly()) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void NoteTextView::dropEvent(QDropEvent *event)
{
    const QList<QUrl> files = fileUrls(event->mimeData());
    if (files.isEmpty() || isReadOnly()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // A drop of files is always taken, also when nothing comes of it, so
    // their paths never land in the text.
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (importFiles) {
        const std::optional<QString> snippet = importFiles(files);
        if (snippet && !snippet->isEmpty())
            insertSnippet(*snippet, at, at);
    }
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

} // namespace vellora
