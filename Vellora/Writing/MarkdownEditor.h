#pragma once

#include "Writing/NoteTextView.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vellora {

class EditorProxy;
class MarkdownHighlighter;

// The Markdown source editor of the writing pages: a NoteTextView (or the
// page's own kind of it) styled by the highlighter, attached to the page's
// proxy, kept in step with the page's text without echoing the view's own
// changes back into it. The page receives the view's changes through
// textChanged() and feeds its text back in one of two ways:
//
// - setText() with every text it holds, when the page cannot tell its own
//   changes from outside ones (the minutes);
// - update() with the open note and its revision, when the store counts
//   revisions (the free notes): the text is pushed in only when these change,
//   never while the user types, so typing keeps its cursor and undo history,
//   and another note clears the undo history.
class MarkdownEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int recentLimit = 12;

    // view, when given, is the page's own kind of text view; the editor takes it.
    MarkdownEditor(EditorProxy *proxy, NoteTextView::ImportFiles importFiles, NoteTextView::ImportImage importImage,
                   bool autofocus = false, QWidget *parent = nullptr, NoteTextView *view = nullptr);

    NoteTextView *textView() const { return m_view; }
    MarkdownHighlighter *highlighter() const { return m_highlighter; }
    QString text() const { return m_text; }

    // The page's current text. A text the view produced itself leaves the
    // view alone; any other text replaces the view's, keeping the selection
    // where it still fits.
    void setText(const QString &text);
    // The store's open note, its text and its revision.
    void update(const QString &text, const std::optional<QString> &noteID, int revision);
    using QWidget::update;
    void setImportFiles(NoteTextView::ImportFiles importFiles);
    void setImportImage(NoteTextView::ImportImage importImage);

    // The view's own texts not yet seen back from the page, oldest first.
    const QStringList &recent() const { return m_recent; }

signals:
    void textChanged(const QString &text);

private:
    void contentsChanged();
    void applyLook();
    // Puts the selection back where it was, or the caret at the end when the
    // text got shorter than that.
    void keepSelection(int anchor, int position);

    NoteTextView *m_view;
    MarkdownHighlighter *m_highlighter;
    QPointer<EditorProxy> m_proxy;
    std::optional<QString> m_noteID;
    std::optional<int> m_revision;
    QString m_text;
    QStringList m_recent;
    bool m_replacing = false;
};

} // namespace vellora
