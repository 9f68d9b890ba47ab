#pragma once

#include "Navigation/ManagerTab.h"
#include "Navigation/MeetingRange.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class CalendarEvent;

// What the manager window shows: the page, the pages left, the settings
// layer, the meetings span and what the minutes and ideas pages open. Pages
// navigate only by writing this state, which is how one page reaches
// another; the window redraws from it.
class Navigation : public QObject {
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

    explicit Navigation(QObject *parent = nullptr);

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
    // none; whoever owns the minutes store sets it. Until then it only shows
    // the minutes page.
    std::function<void(const std::shared_ptr<CalendarEvent> &event)> writeNote;

signals:
    void tabChanged();
    void showSettingsChanged();
    void meetingRangeChanged();
    void openNoteIDChanged();
    void editOpenNoteChanged();
    void focusInspirationChanged();

private:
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
