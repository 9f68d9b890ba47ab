#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QTextEdit>
#include <QUrl>

#include <functional>
#include <optional>

class QKeyEvent;
class QMimeData;

namespace vellora {

// The plain-text Markdown view of the minutes editor, open to the free-notes
// editor, which overrides the newline and tab insertion and keeps the paste,
// drop and snippet handling.
//
// Positions are UTF-16 units of plainText(), the document's own positions.
class NoteTextView : public QTextEdit {
    Q_OBJECT

public:
    // A hook gives the Markdown to insert, "" when the files or the picture
    // were handled without text, or nullopt when nothing was imported.
    using ImportFiles = std::function<std::optional<QString>(const QList<QUrl> &)>;
    using ImportImage = std::function<std::optional<QString>(const QImage &)>;

    explicit NoteTextView(QWidget *parent = nullptr);

    ImportFiles importFiles;
    ImportImage importImage;

    // The text with "\n" between lines and every other character as typed.
    QString plainText() const;

    // Puts the snippet on a line of its own in place of [from, to), as one
    // undoable step.
    virtual void insertSnippet(const QString &snippet, int from, int to);

    // The local files a clipboard or a drag carries: a uri-list, or the
    // files a GNOME-style file manager copied.
    static QList<QUrl> fileUrls(const QMimeData *data);

protected:
    // Return and Enter, Tab, and Shift+Tab. By default Return starts a new
    // line (never a soft line break, which no Markdown file has) and the tab
    // keys do what a text field does.
    virtual void insertNewline();
    virtual void insertTab();
    virtual void insertBacktab();

    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Replaces [from, to) with text in one undoable step and leaves the caret
    // after it; false when the view is read-only.
    bool replaceRange(int from, int to, const QString &text);

private:
    bool windowHoldsShortcut(const QKeySequence &sequence) const;
    void pastePlainText(const QString &text);

    QKeyEvent *m_key = nullptr; // the key being handled, for the default hooks
};

} // namespace vellora
