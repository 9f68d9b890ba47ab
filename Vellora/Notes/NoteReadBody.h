#pragma once

#include "records/Notes.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QVBoxLayout;

namespace vellora {

class CalendarService;
class MarkdownView;
class MeetingLinkCard;
class NoteDateButton;
class NoteStore;
class TagEditor;
class ThemedLabel;
class TitleField;

// The minutes page in reading mode: the record as a document, in a scroll
// area. Title, date, last change and tags stay editable; then the linked
// meeting, the recordings, the rendered text with tickable tasks (or a prompt
// to start writing), the pictures the text does not show and the other files.
// Ticks and removals go straight to the store; the body keeps no copy of the
// record and shows what the store publishes.
class NoteReadBody : public QScrollArea {
    Q_OBJECT

public:
    // What the body asks of its page.
    struct Actions {
        std::function<void()> pickMeeting;
        std::function<void(const QUrl &)> openImage;
        std::function<void()> startEditing;
    };

    // The parent is the page: the first fill happens before the body is laid
    // out, so the picture grid takes its width from the page.
    NoteReadBody(NoteStore &store, CalendarService &calendar, QString id, const halvero::MeetingNote &note,
                 Actions actions, QWidget *page);

    // Shows the store's record as it is now.
    void refresh(const halvero::MeetingNote &note);

    TitleField *titleField() const { return m_titleField; }
    NoteDateButton *dateButton() const { return m_dateButton; }
    TagEditor *tagEditor() const { return m_tags; }
    MeetingLinkCard *meetingCard() const { return m_meetingCard; }
    MarkdownView *markdownView() const { return m_markdown; }
    QAbstractButton *emptyPrompt() const { return m_emptyPrompt; }
    // The titles of the attachment sections, in order.
    const QStringList &sectionTitles() const { return m_sections; }

private:
    QWidget *titleBlock(const halvero::MeetingNote &note);
    static QWidget *section(const QString &title, int count, QWidget *content);
    void refreshContent(const halvero::MeetingNote &note);
    QUrl fileURL(const halvero::NoteAttachment &attachment) const;

    NoteStore &m_store;
    QString m_id;
    Actions m_actions;
    TitleField *m_titleField = nullptr;
    NoteDateButton *m_dateButton = nullptr;
    ThemedLabel *m_updated = nullptr;
    TagEditor *m_tags = nullptr;
    MeetingLinkCard *m_meetingCard = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    MarkdownView *m_markdown = nullptr;
    QAbstractButton *m_emptyPrompt = nullptr;
    QStringList m_sections;
    // What the rebuilt part of the body was built from.
    std::optional<std::pair<QString, QList<halvero::NoteAttachment>>> m_shown;
};

} // namespace vellora
