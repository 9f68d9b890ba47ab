#pragma once

#include "Writing/NoteTextView.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellora {

class DuoTextView;
class EditorProxy;
class MarkdownHighlighter;

// The free notes' source editor: a DuoTextView styled by the highlighter,
// attached to the page's proxy. The store's text is pushed in only when the
// open note or its revision changes, never while the user types, so typing
// keeps its cursor and undo history; another note clears the undo history.
class DuoEditor : public QWidget {
    Q_OBJECT

public:
    DuoEditor(EditorProxy *proxy, std::function<void(const QString &)> onChange,
              NoteTextView::ImportFiles importFiles, NoteTextView::ImportImage importImage,
              QWidget *parent = nullptr);

    DuoTextView *textView() const { return m_view; }
    MarkdownHighlighter *highlighter() const { return m_highlighter; }

    // The store's open note, text and revision.
    void update(const QString &text, const std::optional<QString> &noteID, int revision);

private:
    void applyLook();
    void contentsChanged();

    DuoTextView *m_view;
    MarkdownHighlighter *m_highlighter;
    EditorProxy *m_proxy;
    std::function<void(const QString &)> m_onChange;
    std::optional<QString> m_noteID;
    std::optional<int> m_revision;
    QString m_shown; // the text the view last held
    bool m_replacing = false;
};

} // namespace vellora
