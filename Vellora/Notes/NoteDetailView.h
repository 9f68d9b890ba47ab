#pragma once

#include "Notes/AIBanner.h"
#include "Notes/MeetingPicker.h"
#include "Notes/NoteAIHandOff.h"
#include "Support/PageMessageHost.h"
#include "records/Notes.h"
#include "Writing/EditorProxy.h"
#include "Writing/ImageLightbox.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace vellora {

class AIService;
class CalendarService;
class ImageLightbox;
class MeetingPicker;
class ModeSwitch;
class Navigation;
class NoteEditBody;
class NoteReadBody;
class NoteStore;
class TimerSource;

// The minutes page: one record for reading or editing. The page owns the top
// bar, the record-level actions (attach, reveal, link a meeting, export,
// delete), the result banner and the overlays; the reading body, the editing
// body and the hand-offs to the model and the to-do list are pieces of their
// own that it swaps in and wires. It holds no copy of the record: it looks
// the record up in the store whenever the store changes and shows nothing
// once it is gone. Work that finishes later (the model's answer, the export,
// the hand-off) is tied to the store, so it completes even when the page has
// closed meanwhile.
class NoteDetailView : public QWidget, public PageMessageHost {
    Q_OBJECT

public:
    // The page's one result banner.
    using AIMessage = AIBanner::Message;
    using ImportTasks = NoteAIHandOff::ImportTasks;
    enum class PickKind { images, recordings, files };

    static constexpr double exportBannerSeconds = 4;

    NoteDetailView(Navigation &navigation, CalendarService &calendar, AIService &ai, NoteStore &store, QString id,
                   std::function<void()> onBack, bool inWindow, bool startEditing, QWidget *parent = nullptr);
    ~NoteDetailView() override;

    void showFailure(const QString &message) override;

    const QString &id() const { return m_id; }
    bool inWindow() const { return m_inWindow; }
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    const std::optional<AIMessage> &aiMessage() const { return m_aiMessage; }
    void setAIMessage(std::optional<AIMessage> message);
    bool organizing() const { return m_handOff->organizing(); }
    EditorProxy &proxy() { return *m_proxy; }

    // The to-do list the open tasks go to; whoever builds the page sets it
    // when there is one. None answers 0.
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

    // For tests and snapshots.
    QWidget *topBar() const { return m_topBar; }
    QAbstractButton *backButton() const { return m_backButton; }
    ModeSwitch *modeSwitch() const { return m_modeSwitch; }
    QMenu *recordMenu() const { return m_recordMenu; }
    QMenu *attachmentsMenu() const { return m_attachmentsMenu; }
    // The body of the mode shown; none in the other mode or without a record.
    NoteEditBody *editBody() const { return m_editBody; }
    NoteReadBody *readBody() const { return m_readBody; }
    QWidget *banner() const { return m_banner; }
    ImageLightbox *lightbox() const { return m_lightbox; }
    MeetingPicker *picker() const { return m_picker; }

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
    NoteEditBody *buildEditBody(const halvero::MeetingNote &note);
    NoteReadBody *buildReadBody(const halvero::MeetingNote &note);
    void placeBanner();
    void showBanner();
    void openImage(const QUrl &url);
    // Shows the message and clears it after the delay, unless a newer
    // message replaced it by then.
    void flash(const AIMessage &message, std::optional<double> seconds);
    TimerSource &timers();

    Navigation &m_navigation;
    CalendarService &m_calendar;
    NoteStore &m_store;
    QString m_id;
    std::function<void()> m_onBack;
    bool m_inWindow;
    bool m_editing;
    std::unique_ptr<EditorProxy> m_proxy;
    // After the proxy: the hand-off reaches the editor through it to its end.
    std::unique_ptr<NoteAIHandOff> m_handOff;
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
    NoteEditBody *m_editBody = nullptr;
    NoteReadBody *m_readBody = nullptr;

    QWidget *m_banner = nullptr;
    QPointer<ImageLightbox> m_lightbox;
    QPointer<MeetingPicker> m_picker;
};

} // namespace vellora
