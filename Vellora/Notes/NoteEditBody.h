#pragma once

#include "records/Notes.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vellora {

class EditorProxy;
class EditorToolbar;
class MarkdownEditor;
class NoteStore;
class ThemedLabel;
class TitleField;

// The minutes page in editing mode: the title, the formatting toolbar, the
// Markdown source editor and a status line that counts the characters and
// tells whether the last save went through. Every keystroke goes straight to
// the store; the body keeps no copy of the record and shows what the store
// publishes.
class NoteEditBody : public QWidget {
    Q_OBJECT

public:
    // What the body asks of its page.
    struct Actions {
        std::function<void()> pickImages;
        std::function<void()> pickFiles;
        std::function<void()> organize;
        // Attaches files pasted or dropped into the editor; gives the text to insert.
        std::function<std::optional<QString>(const QList<QUrl> &)> importFiles;
    };

    NoteEditBody(NoteStore &store, QString id, const halvero::MeetingNote &note, EditorProxy &proxy, bool organizing,
                 Actions actions, QWidget *parent = nullptr);

    // Shows the store's record as it is now.
    void refresh(const halvero::MeetingNote &note);
    // Puts the page's result banner under the toolbar.
    void showBanner(QWidget *banner);
    void setAIBusy(bool busy);

    // Characters of the text that are not white space, as the user sees them.
    static int characterCount(const QString &markdown);

    TitleField *titleField() const { return m_titleField; }
    EditorToolbar *toolbar() const { return m_toolbar; }
    MarkdownEditor *editor() const { return m_editor; }
    QLabel *countLabel() const;
    QLabel *statusLabel() const;

private:
    void refreshStatus(const halvero::MeetingNote &note);

    NoteStore &m_store;
    QString m_id;
    TitleField *m_titleField = nullptr;
    EditorToolbar *m_toolbar = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    MarkdownEditor *m_editor = nullptr;
    ThemedLabel *m_count = nullptr;
    ThemedLabel *m_status = nullptr;
};

} // namespace vellora
