#pragma once

#include "Writing/NoteTextView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vellora {

// The handle through which the toolbar, the page and the AI tidy-up edit the
// live Markdown view. Every command is one undoable step that the
// highlighter restyles and the page's binding receives like typing; without
// a view (none shown yet, or gone) every command does nothing.
class EditorProxy : public QObject {
    Q_OBJECT

public:
    explicit EditorProxy(QObject *parent = nullptr);

    QPointer<NoteTextView> textView;

    // Puts open and close (open again when none) around the selection, or
    // takes them away when they already surround it; an empty selection
    // wraps the placeholder.
    void wrap(const QString &open, const std::optional<QString> &close, const QString &placeholder);
    // Gives the selected lines the prefix, or numbers them when ordered;
    // takes the marks away when every non-blank line already has them.
    void linePrefix(const QString &prefix, bool ordered);
    // Puts the block on lines of its own in place of the selection; the caret
    // goes caretOffset units into the block, else after it.
    void insertBlock(const QString &block, std::optional<int> caretOffset = std::nullopt);
    // A link with the selection as its text and "https://" selected.
    void insertLink();
    // Replaces the whole text; false without a view or when it is read-only.
    bool replaceAll(const QString &text);

    // A line without its leading Markdown mark (quote, heading, list marker
    // with its task box).
    static QString strip(const QString &line);

private:
    // The view with its text and selection at the moment of a command.
    struct Selection {
        NoteTextView *view;
        QString text;
        int start;
        int end;
        QString selected() const { return text.mid(start, end - start); }
    };
    std::optional<Selection> selection() const;
    void replace(int from, int to, const QString &text, int selectFrom, int selectLength);
};

} // namespace vellora
