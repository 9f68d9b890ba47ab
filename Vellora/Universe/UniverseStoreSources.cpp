#include "Universe/UniverseStore.h"

#include "Inspirations/InspirationStore.h"
#include "Notes/NoteStore.h"
#include "Services/CalendarService.h"

#include <QPointer>

namespace vellora {

UniverseStore::Sources UniverseStore::sources(NoteStore *notes, InspirationStore *inspirations,
                                              CalendarService &calendar)
{
    Sources sources;
    const QPointer<NoteStore> noteStore(notes);
    const QPointer<InspirationStore> ideaStore(inspirations);
    const QPointer<CalendarService> calendarService(&calendar);
    sources.notes = [noteStore] { return noteStore ? noteStore->notes() : QList<halvero::MeetingNote>(); };
    sources.inspirations = [ideaStore] {
        return ideaStore ? ideaStore->items() : QList<halvero::Inspiration>();
    };
    sources.events = [calendarService](const QDateTime &from, const QDateTime &to) {
        return calendarService ? calendarService->events(from, to) : QList<EventRef>();
    };
    return sources;
}

void UniverseStore::observe(NoteStore *notes, InspirationStore *inspirations, CalendarService &calendar)
{
    if (notes)
        connect(notes, &NoteStore::notesChanged, this, &UniverseStore::sourceChanged);
    if (inspirations)
        connect(inspirations, &InspirationStore::itemsChanged, this, &UniverseStore::sourceChanged);
    connect(&calendar, &CalendarService::revisionChanged, this, &UniverseStore::sourceChanged);
}

} // namespace vellora
