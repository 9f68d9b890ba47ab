#pragma once

#include "aids/ArticleComposer.h"
#include "Navigation/ManagerTab.h"
#include "Navigation/MeetingRange.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class AIService;
class CalendarEvent;
class CalendarService;
class IntentEngine;
class NetworkMonitor;
class SettingsStore;
class VoiceInput;
// The record stores; each stays null until its subsystem exists.
class NoteStore;
class TodoStore;
class InspirationStore;
class DuoStore;
class UniverseStore;

// The hub handed to every page of the manager window: the long-lived services
// and stores, and the window's navigation state. Pages navigate only by
// writing this state; the window redraws from it.
class AppServices : public QObject {
    Q_OBJECT
    Q_PROPERTY(ManagerTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(MeetingRange meetingRange READ meetingRange WRITE setMeetingRange NOTIFY meetingRangeChanged)
    Q_PROPERTY(std::optional<QString> openNoteID READ openNoteID WRITE setOpenNoteID NOTIFY openNoteIDChanged)
    Q_PROPERTY(bool editOpenNote READ editOpenNote WRITE setEditOpenNote NOTIFY editOpenNoteChanged)
    Q_PROPERTY(std::optional<QString> focusInspiration READ focusInspiration WRITE setFocusInspiration NOTIFY
                   focusInspirationChanged)

public:
    // At most this many pages are remembered for going back.
    static constexpr int historyLimit = 30;

    // The stores given here stay owned by the caller; the hub builds its AI
    // service and the stores that depend on it.
    AppServices(CalendarService &calendar, SettingsStore &settings, NetworkMonitor &network, IntentEngine &engine,
                VoiceInput &voice, NoteStore *notes = nullptr, DuoStore *duo = nullptr, QObject *parent = nullptr);
    ~AppServices() override;

    CalendarService &calendar;
    SettingsStore &settings;
    NetworkMonitor &network;
    IntentEngine &engine;
    VoiceInput &voice;
    AIService &ai() const { return *m_ai; }
    // Null while the application has no such store.
    NoteStore *notes() const { return m_notes; }
    TodoStore *todos() const { return m_todos; }
    InspirationStore *inspirations() const { return m_inspirations; }
    DuoStore *duo() const { return m_duo; }
    UniverseStore *universe() const { return m_universe; }

    ManagerTab tab() const { return m_tab; }
    // Remembers the page left unless the value is unchanged or goBack() is
    // writing it.
    void setTab(ManagerTab tab);
    // Pages left, oldest first.
    const QList<ManagerTab> &history() const { return m_history; }
    // Returns to the page left last; false when there is none.
    bool goBack();
    // Forgets the pages left, as after going home.
    void clearHistory() { m_history.clear(); }

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    MeetingRange meetingRange() const { return m_meetingRange; }
    void setMeetingRange(MeetingRange range);
    const std::optional<QString> &openNoteID() const { return m_openNoteID; }
    void setOpenNoteID(std::optional<QString> id);
    bool editOpenNote() const { return m_editOpenNote; }
    void setEditOpenNote(bool edit);
    const std::optional<QString> &focusInspiration() const { return m_focusInspiration; }
    void setFocusInspiration(std::optional<QString> id);

    // Shows the minutes page with that record, reading or editing.
    void openNote(const QString &id, bool edit);
    // Opens a minutes record in a window of its own; the application sets it.
    std::function<void(const QString &id)> openNoteWindow = [](const QString &) {};

    // Opens the minutes of a calendar event, creating them when there are
    // none. Without a minutes store it only shows the minutes page.
    void writeNote(const std::shared_ptr<CalendarEvent> &event);
    // How many minutes records belong to the event; 0 without a minutes store.
    int linkedNoteCount(const CalendarEvent &event) const;
    // Everything the article writer may draw on: minutes, ideas, free notes.
    QList<halvero::ArticleComposer::Source> articleSources() const;
    // The minutes folder moved: the to-dos and ideas kept beside the minutes
    // follow it.
    void onRootChange(const QString &root);

signals:
    void tabChanged();
    void showSettingsChanged();
    void meetingRangeChanged();
    void openNoteIDChanged();
    void editOpenNoteChanged();
    void focusInspirationChanged();
    // The minutes records changed: counts of linked minutes may be stale.
    void notesChanged();
    // The ideas changed: the month's count may be stale.
    void inspirationsChanged();

private:
    std::unique_ptr<AIService> m_ai;
    NoteStore *m_notes;
    TodoStore *m_todos = nullptr;
    InspirationStore *m_inspirations = nullptr;
    DuoStore *m_duo;
    UniverseStore *m_universe = nullptr;

    ManagerTab m_tab = ManagerTab::meetings;
    QList<ManagerTab> m_history;
    bool m_goingBack = false;
    bool m_showSettings = false;
    MeetingRange m_meetingRange = MeetingRange::week;
    std::optional<QString> m_openNoteID;
    bool m_editOpenNote = false;
    std::optional<QString> m_focusInspiration;
};

} // namespace vellora
