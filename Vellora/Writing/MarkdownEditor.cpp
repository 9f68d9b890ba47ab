#include "Writing/MarkdownEditor.h"

#include "Writing/EditorProxy.h"
#include "Writing/MarkdownHighlighter.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ThinScrollBar.h"
#include "text/Text.h"

#include <QPalette>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

MarkdownEditor::MarkdownEditor(EditorProxy *proxy, NoteTextView::ImportFiles importFiles,
                               NoteTextView::ImportImage importImage, bool autofocus, QWidget *parent,
                               NoteTextView *view)
    : QWidget(parent), m_view(view ? view : new NoteTextView), m_proxy(proxy)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    ThinScrollBar::apply(m_view);
    m_view->setFont(MarkdownHighlighter::bodyFont());
    m_view->setAccessibleName(u"纪要正文"_s);
    m_view->importFiles = std::move(importFiles);
    m_view->importImage = std::move(importImage);

    // The highlighter exists before any text, so the first text is styled
    // whole as it arrives.
    m_highlighter = new MarkdownHighlighter(m_view->document());
    MarkdownHighlighter::setSource(*m_view->document(), QString());
    applyLook();
    connect(&Appearance::shared(), &Appearance::changed, this, &MarkdownEditor::applyLook);
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, &MarkdownEditor::applyLook);
    connect(m_view->document(), &QTextDocument::contentsChanged, this, &MarkdownEditor::contentsChanged);

    if (m_proxy)
        m_proxy->textView = m_view;

    if (autofocus) {
        QTimer::singleShot(0, m_view, [view = m_view] {
            view->setFocus(Qt::OtherFocusReason);
            QTextCursor cursor = view->textCursor();
            cursor.movePosition(QTextCursor::End);
            view->setTextCursor(cursor);
        });
    }
}

void MarkdownEditor::applyLook()
{
    // Every character carries the highlighter's colour, so the palette's
    // text colour only paints the caret: that is where the accent goes.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Text, AccentStore::shared().color(1).color());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_view->setPalette(palette);
}

void MarkdownEditor::setImportFiles(NoteTextView::ImportFiles importFiles) { m_view->importFiles = std::move(importFiles); }

void MarkdownEditor::setImportImage(NoteTextView::ImportImage importImage) { m_view->importImage = std::move(importImage); }

void MarkdownEditor::setText(const QString &value)
{
    // The view holds lines, not line ends: a text with CR line ends is the
    // same text to it, and must not replace the view on every update.
    const QString text = value.contains(u'\r') ? halvero::Text::normalizingLineEnds(value) : value;
    // A text of the view's own comes back: it and every older one are used
    // up, so an outside change that later restores one of them is shown.
    const qsizetype own = m_recent.lastIndexOf(text);
    if (own >= 0) {
        m_recent.remove(0, own + 1);
        return;
    }
    if (text == m_text)
        return;

    const QTextCursor old = m_view->textCursor();
    const int anchor = old.anchor();
    const int position = old.position();

    m_replacing = true;
    MarkdownHighlighter::setSource(*m_view->document(), text);
    m_text = m_view->plainText();
    m_replacing = false;
    keepSelection(anchor, position);
}

void MarkdownEditor::update(const QString &value, const std::optional<QString> &noteID, int revision)
{
    if (m_proxy)
        m_proxy->textView = m_view;
    if (noteID == m_noteID && m_revision == revision)
        return;
    const bool sameNote = noteID == m_noteID && m_revision.has_value();
    m_noteID = noteID;
    m_revision = revision;

    const QString text = value.contains(u'\r') ? halvero::Text::normalizingLineEnds(value) : value;
    // A renamed note comes back with the text the view already holds, and
    // keeps its undo history.
    if (m_view->plainText() == text)
        return;

    m_replacing = true;
    if (sameNote) {
        // The file changed on disk or a box was ticked: one undoable
        // replacement. The old cursor would follow the edit, so only its
        // numbers are kept.
        const int anchor = m_view->textCursor().anchor();
        const int position = m_view->textCursor().position();
        QTextCursor all(m_view->document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(text);
        all.endEditBlock();
        keepSelection(anchor, position);
    } else {
        // Another note: undo must never reach into the previous one.
        MarkdownHighlighter::setSource(*m_view->document(), text);
        m_view->document()->clearUndoRedoStacks();
        m_view->moveCursor(QTextCursor::Start);
    }
    m_text = m_view->plainText();
    m_replacing = false;
}

void MarkdownEditor::keepSelection(int anchor, int position)
{
    const int length = int(m_view->plainText().size());
    QTextCursor cursor(m_view->document());
    if (std::max(anchor, position) <= length) {
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    m_view->setTextCursor(cursor);
}

void MarkdownEditor::contentsChanged()
{
    if (m_replacing)
        return;
    // Restyling reports a change of contents too; only new text counts.
    QString text = m_view->plainText();
    if (text == m_text)
        return;
    m_text = text;
    m_recent.append(text);
    if (m_recent.size() > recentLimit)
        m_recent.remove(0, m_recent.size() - recentLimit);
    emit textChanged(text);
}

} // namespace vellora
