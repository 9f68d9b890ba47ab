#include "Manager/AppServices.h"

#include "Platform/CalendarStore.h"
#include "Services/AIService.h"

namespace vellora {

AppServices::AppServices(CalendarService &calendar, SettingsStore &settings, NetworkMonitor &network,
                         IntentEngine &engine, VoiceInput &voice, NoteStore *notes, DuoStore *duo, QObject *parent)
    : QObject(parent)
    , calendar(calendar)
    , settings(settings)
    , network(network)
    , engine(engine)
    , voice(voice)
    , m_ai(std::make_unique<AIService>(settings, network))
    , m_notes(notes)
    , m_duo(duo)
{
    // The stores that live beside the minutes are built here, in this order,
    // once they exist: to-dos, ideas, free notes (when none was given), the
    // keyword universe over all of them. Then the minutes store's root
    // change is routed to onRootChange().
}

AppServices::~AppServices() = default;

void AppServices::setTab(ManagerTab tab)
{
    const ManagerTab old = m_tab;
    m_tab = tab;
    if (tab == old)
        return;
    if (!m_goingBack) {
        m_history.append(old);
        if (m_history.size() > historyLimit)
            m_history.remove(0, m_history.size() - historyLimit);
    }
    emit tabChanged();
}

bool AppServices::goBack()
{
    if (m_history.isEmpty())
        return false;
    const ManagerTab previous = m_history.takeLast();
    m_goingBack = true;
    setTab(previous);
    m_goingBack = false;
    return true;
}

void AppServices::setShowSettings(bool show)
{
    if (m_showSettings == show)
        return;
    m_showSettings = show;
    emit showSettingsChanged();
}

void AppServices::setMeetingRange(MeetingRange range)
{
    if (m_meetingRange == range)
        return;
    m_meetingRange = range;
    emit meetingRangeChanged();
}

void AppServices::setOpenNoteID(std::optional<QString> id)
{
    if (m_openNoteID == id)
        return;
    m_openNoteID = std::move(id);
    emit openNoteIDChanged();
}

void AppServices::setEditOpenNote(bool edit)
{
    if (m_editOpenNote == edit)
        return;
    m_editOpenNote = edit;
    emit editOpenNoteChanged();
}

void AppServices::setFocusInspiration(std::optional<QString> id)
{
    if (m_focusInspiration == id)
        return;
    m_focusInspiration = std::move(id);
    emit focusInspirationChanged();
}

void AppServices::openNote(const QString &id, bool edit)
{
    setTab(ManagerTab::notes);
    setEditOpenNote(edit);
    setOpenNoteID(id);
}

void AppServices::writeNote(const std::shared_ptr<CalendarEvent> &event)
{
    // With a minutes store: the first linked record in reading mode, else a
    // new one in editing mode, else (the store reported why) nothing.
    Q_UNUSED(event);
    setTab(ManagerTab::notes);
}

int AppServices::linkedNoteCount(const CalendarEvent &event) const
{
    Q_UNUSED(event);
    return 0;
}

QList<halvero::ArticleComposer::Source> AppServices::articleSources() const
{
    // Minutes first ("note:"), then ideas ("insp:"), then free notes
    // ("duo:"), each in its store's order, as their stores come to exist.
    return {};
}

void AppServices::onRootChange(const QString &root)
{
    // The to-do and idea stores re-root here once they exist.
    Q_UNUSED(root);
}

} // namespace vellora
