#include "Duo/DuoEditor.h"

#include "Duo/DuoTextView.h"
#include "Writing/EditorProxy.h"
#include "Writing/MarkdownHighlighter.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "text/Text.h"

#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

DuoEditor::DuoEditor(EditorProxy *proxy, std::function<void(const QString &)> onChange,
                     NoteTextView::ImportFiles importFiles, NoteTextView::ImportImage importImage, QWidget *parent)
    : QWidget(parent), m_view(new DuoTextView(this)), m_proxy(proxy), m_onChange(std::move(onChange))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFont(MarkdownHighlighter::bodyFont());
    m_view->setAccessibleName(u"笔记正文（Markdown）"_s);
    m_view->importFiles = std::move(importFiles);
    m_view->importImage = std::move(importImage);

    m_highlighter = new MarkdownHighlighter(m_view->document());
    MarkdownHighlighter::setSource(*m_view->document(), QString());
    applyLook();
    connect(&Appearance::shared(), &Appearance::changed, this, &DuoEditor::applyLook);
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, &DuoEditor::applyLook);
    connect(m_view->document(), &QTextDocument::contentsChanged, this, &DuoEditor::contentsChanged);

    if (m_proxy)
        m_proxy->textView = m_view;
    // The editor takes the keyboard as soon as it shows.
    QTimer::singleShot(0, m_view, [view = m_view] {
        if (view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

void DuoEditor::applyLook()
{
    // The highlighter colours every character, so the palette's text colour
    // paints only the caret: the accent, which follows the ball colour.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Text, AccentStore::shared().color(1).color());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_view->setPalette(palette);
}

void DuoEditor::update(const QString &value, const std::optional<QString> &noteID, int revision)
{
    if (m_proxy)
        m_proxy->textView = m_view;
    if (noteID == m_noteID && m_revision == revision)
        return;
    const bool sameNote = noteID == m_noteID && m_revision.has_value();
    m_noteID = noteID;
    m_revision = revision;

    // The view holds lines, not line ends: a CR-LF text equals its own
    // lines and must not replace them.
    const QString text = value.contains(u'\r') ? halvero::Text::normalizingLineEnds(value) : value;
    // A renamed note comes back with the text the view already holds, and
    // keeps its undo history.
    if (m_view->plainText() == text)
        return;

    m_replacing = true;
    if (sameNote) {
        // The file changed on disk or a box was ticked: one undoable
        // replacement, the cursor kept where it still fits.
        const QTextCursor old = m_view->textCursor();
        const int anchor = old.anchor();
        const int position = old.position();
        QTextCursor all(m_view->document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(text);
        all.endEditBlock();
        const int length = int(m_view->plainText().size());
        QTextCursor cursor(m_view->document());
        if (std::max(anchor, position) <= length) {
            cursor.setPosition(anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        } else {
            cursor.movePosition(QTextCursor::End);
        }
        m_view->setTextCursor(cursor);
    } else {
        // Another note: undo must never reach into the previous one.
        MarkdownHighlighter::setSource(*m_view->document(), text);
        m_view->document()->clearUndoRedoStacks();
        m_view->moveCursor(QTextCursor::Start);
    }
    m_shown = m_view->plainText();
    m_replacing = false;
}

void DuoEditor::contentsChanged()
{
    if (m_replacing)
        return;
    // Restyling reports a change of contents too; only new text counts.
    const QString text = m_view->plainText();
    if (text == m_shown)
        return;
    m_shown = text;
    if (m_onChange)
        m_onChange(text);
}

} // namespace vellora
