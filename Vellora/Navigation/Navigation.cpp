/*
 * Holds the window's navigation state. Each setter ignores an unchanged value, otherwise stores it
 * and then emits its signal. Page changes all pass through setTab(), which also builds the history
 * that goBack() takes from.
 */
#include "Navigation/Navigation.h"

namespace vellora {

Navigation::Navigation(QObject *parent)
    : QObject(parent), writeNote([this](const std::shared_ptr<CalendarEvent> &) { setTab(ManagerTab::notes); })
{
}

void Navigation::setTab(ManagerTab tab)
{
    const ManagerTab old = m_tab;
    m_tab = tab;
    if (tab == old)
        return;
    if (!m_goingBack) {
        m_history.append(old);
        // Trims from the front, so the oldest page goes: a 31st entry removes one.
        if (m_history.size() > historyLimit)
            m_history.remove(0, m_history.size() - historyLimit);
    }
    emit tabChanged();
}

bool Navigation::goBack()
{
    if (m_history.isEmpty())
        return false;
    const ManagerTab previous = m_history.takeLast();
    // Keeps setTab() from appending the page being left; otherwise a second goBack() would return
    // there.
    m_goingBack = true;
    setTab(previous);
    m_goingBack = false;
    return true;
}

void Navigation::setShowSettings(bool show)
{
    if (m_showSettings == show)
        return;
    m_showSettings = show;
    emit showSettingsChanged();
}

void Navigation::setMeetingRange(MeetingRange range)
{
    if (m_meetingRange == range)
        return;
    m_meetingRange = range;
    emit meetingRangeChanged();
}

void Navigation::setOpenNoteID(std::optional<QString> id)
{
    if (m_openNoteID == id)
        return;
    m_openNoteID = std::move(id);
    emit openNoteIDChanged();
}

void Navigation::setEditOpenNote(bool edit)
{
    if (m_editOpenNote == edit)
        return;
    m_editOpenNote = edit;
    emit editOpenNoteChanged();
}

void Navigation::setFocusInspiration(std::optional<QString> id)
{
    if (m_focusInspiration == id)
        return;
    m_focusInspiration = std::move(id);
    emit focusInspirationChanged();
}

void Navigation::openNote(const QString &id, bool edit)
{
    // The edit flag comes before the id, so a listener of openNoteIDChanged already reads the
    // right mode.
    setTab(ManagerTab::notes);
    setEditOpenNote(edit);
    setOpenNoteID(id);
}

} // namespace vellora
