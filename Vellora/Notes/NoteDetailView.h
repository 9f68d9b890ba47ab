#pragma once

#include "records/Notes.h"
#include "Writing/EditorProxy.h"
#include "Writing/ImageLightbox.h"
#include "Notes/MeetingPicker.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vellora {

class AppServices;
class EditorToolbar;
class ImageLightbox;
class MarkdownEditor;
class MarkdownView;
class MeetingLinkCard;
class MeetingPicker;
class ModeSwitch;
class NoteDateButton;
class NoteStore;
class TagEditor;
class ThemedLabel;
class TimerSource;
class TitleField;

// The minutes page: one record for reading or editing, with its top bar,
// the AI tidy-up, the hand-off of its open tasks to the to-do list and the
// PDF export. It holds no copy of the record: it looks the record up in the
// store whenever the store changes and shows nothing once it is gone. Work
// that finishes later (the model's answer, the export, the hand-off) is tied
// to the store, so it completes even when the page has closed meanwhile.
class NoteDetailView : public QWidget {
    Q_OBJECT

public:
    // The page's one result banner.
    struct AIMessage {
        bool ok = false;
        QString text;
        bool busy = false; // still running: a spinner in place of the sign
        bool operator==(const AIMessage &) const = default;
    };
    // Hands the record's open tasks to the to-do list; done gets how many
    // were added. Answers on the main thread, not at all once context is gone.
    using ImportTasks = std::function<void(const QString &id, QObject *context, std::function<void(int)> done)>;
    enum class PickKind { images, recordings, files };

    static constexpr int maxColumnWidth = 780;
    static constexpr double exportBannerSeconds = 4;
    static constexpr double handOffBannerSeconds = 3;

    NoteDetailView(AppServices &services, NoteStore &store, QString id, std::function<void()> onBack, bool inWindow,
                   bool startEditing, QWidget *parent = nullptr);
    ~NoteDetailView() override;

    const QString &id() const { return m_id; }
    bool inWindow() const { return m_inWindow; }
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    const std::optional<AIMessage> &aiMessage() const { return m_aiMessage; }
    void setAIMessage(std::optional<AIMessage> message);
    bool organizing() const { return m_organizing; }
    EditorProxy &proxy() { return *m_proxy; }

    // The to-do list the open tasks go to (the hub's, when it has one);
    // none answers 0.
    ImportTasks importTasks;
    // The banners' timers; tests give a manual one.
    void setTimers(TimerSource *timers) { m_timers = timers; }

    void pick(PickKind kind);
    std::optional<QString> importSnippet(const QList<QUrl> &urls);
    void exportPDF();
    void organize();
    void addTasksToTodos();
    void openPicker();
    void confirmDelete();
    void revealFolder();
    void back();

    // The name the save panel proposes for a title.
    static QString proposedFileName(const QString &title);
    // Characters of the text that are not white space, as the user sees them.
    static int characterCount(const QString &markdown);

    // For tests and snapshots.
    QWidget *topBar() const { return m_topBar; }
    QAbstractButton *backButton() const { return m_backButton; }
    ModeSwitch *modeSwitch() const { return m_modeSwitch; }
    QMenu *recordMenu() const { return m_recordMenu; }
    QMenu *attachmentsMenu() const { return m_attachmentsMenu; }
    TitleField *titleField() const { return m_titleField; }
    MarkdownEditor *editor() const { return m_editor; }
    EditorToolbar *toolbar() const { return m_toolbar; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *countLabel() const { return m_count; }
    QWidget *banner() const { return m_banner; }
    MarkdownView *markdownView() const { return m_markdown; }
    QAbstractButton *emptyPrompt() const { return m_emptyPrompt; }
    NoteDateButton *dateButton() const { return m_dateButton; }
    TagEditor *tagEditor() const { return m_tags; }
    MeetingLinkCard *meetingCard() const { return m_meetingCard; }
    ImageLightbox *lightbox() const { return m_lightbox; }
    MeetingPicker *picker() const { return m_picker; }
    // The titles of the reading body's attachment sections, in order.
    QStringList sectionTitles() const;
    static QWidget *aiBanner(const AIMessage &message, std::function<void()> onClose, QWidget *parent = nullptr);

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<halvero::MeetingNote> record() const;
    void buildTopBar();
    void fillRecordMenu();
    void rebuildBody();
    void refresh();
    QWidget *editBody(const halvero::MeetingNote &note);
    QWidget *readBody(const halvero::MeetingNote &note);
    QWidget *titleBlock(const halvero::MeetingNote &note);
    QWidget *makeTitleField(const halvero::MeetingNote &note);
    static QWidget *section(const QString &title, int count, QWidget *content);
    void refreshReadContent(const halvero::MeetingNote &note);
    void refreshStatus(const halvero::MeetingNote &note);
    void placeBanner();
    void showBanner();
    void openImage(const QUrl &url);
    QUrl fileURL(const halvero::NoteAttachment &attachment) const;
    // Shows the message and clears it after the delay, unless a newer
    // message replaced it by then.
    void flash(const AIMessage &message, std::optional<double> seconds);
    TimerSource &timers();

    AppServices &m_services;
    NoteStore &m_store;
    QString m_id;
    std::function<void()> m_onBack;
    bool m_inWindow;
    bool m_editing;
    std::unique_ptr<EditorProxy> m_proxy;
    bool m_organizing = false;
    std::optional<AIMessage> m_aiMessage;
    quint64 m_messageSerial = 0;
    TimerSource *m_timers = nullptr;
    std::unique_ptr<TimerSource> m_ownTimers;

    QVBoxLayout *m_layout = nullptr;
    QWidget *m_topBar = nullptr;
    QAbstractButton *m_backButton = nullptr;
    ModeSwitch *m_modeSwitch = nullptr;
    QToolButton *m_attachmentsButton = nullptr;
    QToolButton *m_recordButton = nullptr;
    QMenu *m_attachmentsMenu = nullptr;
    QMenu *m_recordMenu = nullptr;
    QWidget *m_body = nullptr;

    // Editing body.
    TitleField *m_titleField = nullptr;
    EditorToolbar *m_toolbar = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    MarkdownEditor *m_editor = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_status = nullptr;

    // Reading body.
    QScrollArea *m_scroll = nullptr;
    NoteDateButton *m_dateButton = nullptr;
    ThemedLabel *m_updated = nullptr;
    TagEditor *m_tags = nullptr;
    MeetingLinkCard *m_meetingCard = nullptr;
    QWidget *m_readContent = nullptr;
    QVBoxLayout *m_readContentLayout = nullptr;
    MarkdownView *m_markdown = nullptr;
    QAbstractButton *m_emptyPrompt = nullptr;
    QStringList m_sections;
    // What the rebuilt part of the reading body was built from.
    std::optional<std::pair<QString, QList<halvero::NoteAttachment>>> m_readShown;

    QWidget *m_banner = nullptr;
    QPointer<ImageLightbox> m_lightbox;
    QPointer<MeetingPicker> m_picker;
};

} // namespace vellora
