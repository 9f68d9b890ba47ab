#include "Manager/AppServices.h"

#include "Duo/DuoStore.h"
#include "Inspirations/InspirationStore.h"
#include "Notes/NoteStore.h"
#include "Platform/CalendarStore.h"
#include "Services/AIService.h"
#include "Todos/TodoStore.h"
#include "Universe/UniverseStore.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace vellora {

AppServices::AppServices(CalendarService &calendar, SettingsStore &settings, NetworkMonitor &network,
                         IntentEngine &engine, VoiceInput &voice, NoteStore *notes, DuoStore *duo, QObject *parent)
    : QObject(parent), calendar(calendar), settings(settings), network(network), engine(engine), voice(voice),
      m_ai(std::make_unique<AIService>(settings, network)), m_notes(notes), m_duo(duo)
{
    // The stores that live beside the minutes are built here, in this order,
    // once they exist: to-dos, ideas, free notes (when none was given), the
    // keyword universe over all of them.
    if (m_notes) {
        m_todos = new TodoStore(*m_notes, *m_ai, this);
        m_inspirations = new InspirationStore(m_notes->repo().root(), *m_ai, this);
        connect(m_inspirations, &InspirationStore::itemsChanged, this, &AppServices::inspirationsChanged);
        connect(m_notes, &NoteStore::notesChanged, this, &AppServices::notesChanged);
        QPointer<AppServices> self(this);
        m_notes->onRootChange = [self](const QString &root) {
            if (self)
                self->onRootChange(root);
        };
        // Idle until its page shows; until then it only listens.
        m_universe = new UniverseStore(UniverseStore::sources(m_notes, m_inspirations, m_duo, calendar), this);
        m_universe->observe(m_notes, m_inspirations, m_duo, calendar);
        navigation.writeNote = [this](const std::shared_ptr<CalendarEvent> &event) { writeNote(event); };
    }
}

AppServices::~AppServices() = default;

void AppServices::writeNote(const std::shared_ptr<CalendarEvent> &event)
{
    if (!event) {
        navigation.setTab(ManagerTab::notes);
        return;
    }
    // The newest linked record, as it is; else a new one to write in. When
    // the store cannot create one it says why itself, and nothing moves.
    const QList<MeetingNote> linked = m_notes->notes(*event);
    if (!linked.isEmpty()) {
        navigation.openNote(linked.first().id, false);
        return;
    }
    if (const std::optional<MeetingNote> created = m_notes->create(*event))
        navigation.openNote(created->id, true);
}

QList<halvero::ArticleComposer::Source> AppServices::articleSources() const
{
    // Minutes first ("note:"), then ideas ("insp:"), then free notes
    // ("duo:"), each in its store's order; ideas and free notes join as
    // their stores come to exist.
    QList<halvero::ArticleComposer::Source> sources;
    if (m_notes)
        for (const MeetingNote &note : m_notes->notes())
            sources.append({u"note:"_s + note.id, u"会议纪要"_s, note.meta.title, note.meta.date, note.markdown});
    if (m_inspirations)
        for (const halvero::Inspiration &idea : m_inspirations->items())
            sources.append({u"insp:"_s + idea.id, u"灵感日记"_s, idea.title, idea.created,
                            idea.content + u"\n\n"_s + idea.tags.join(u' ')});
    if (m_duo)
        for (const halvero::DuoNote &note : m_duo->notes())
            if (const std::optional<QString> text = m_duo->repo().read(note.id))
                sources.append({u"duo:"_s + note.id, u"Duo 笔记"_s, note.title, note.modified, *text});
    return sources;
}

std::function<void(const QString &id, QObject *context, std::function<void(int)> done)> AppServices::importTasks() const
{
    if (!m_todos)
        return {};
    QPointer<TodoStore> list(m_todos);
    return [list](const QString &id, QObject *context, std::function<void(int)> done) {
        if (list)
            list->importTasks(id, context, std::move(done));
        else
            done(0);
    };
}

void AppServices::onRootChange(const QString &root)
{
    // The minutes repository has carried todos.json and the ideas folder
    // over already.
    if (m_todos)
        m_todos->switchRoot(root);
    if (m_inspirations)
        m_inspirations->switchRoot(root);
}

} // namespace vellora
