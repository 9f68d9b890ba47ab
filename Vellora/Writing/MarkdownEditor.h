#pragma once

#include "Writing/NoteTextView.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace vellora {

class EditorProxy;
class MarkdownHighlighter;

// The minutes' Markdown source editor: a NoteTextView styled by the
// highlighter, attached to the page's proxy, kept in step with the page's
// text without echoing the view's own changes back into it.
//
// The page feeds every text it holds through setText() and receives the
// view's changes through textChanged().
class MarkdownEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int recentLimit = 12;

    MarkdownEditor(EditorProxy *proxy, NoteTextView::ImportFiles importFiles, NoteTextView::ImportImage importImage,
                   bool autofocus = false, QWidget *parent = nullptr);

    NoteTextView *textView() const { return m_view; }
    MarkdownHighlighter *highlighter() const { return m_highlighter; }
    QString text() const { return m_text; }

    // The page's current text. A text the view produced itself leaves the
    // view alone; any other text replaces the view's, keeping the selection
    // where it still fits.
    void setText(const QString &text);
    void setImportFiles(NoteTextView::ImportFiles importFiles);
    void setImportImage(NoteTextView::ImportImage importImage);

    // The view's own texts not yet seen back from the page, oldest first.
    const QStringList &recent() const { return m_recent; }

signals:
    void textChanged(const QString &text);

private:
    void contentsChanged();
    void applyLook();

    NoteTextView *m_view;
    MarkdownHighlighter *m_highlighter;
    QString m_text;
    QStringList m_recent;
    bool m_replacing = false;
};

} // namespace vellora
