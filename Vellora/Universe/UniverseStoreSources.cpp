/*
 * Ties the model to the application's stores: sources() wraps them in callbacks that read their
 * present content on request, and observe() routes their change signals into the debounce. Neither
 * depends on the other, so a store given to only one of them is either read without being watched
 * or watched without being read.
 */
#include "Universe/UniverseStore.h"

#include "Duo/DuoStore.h"
#include "Inspirations/InspirationStore.h"
#include "Notes/NoteStore.h"
#include "Services/CalendarService.h"

#include <QPointer>

namespace vellora {

UniverseStore::Sources UniverseStore::sources(NoteStore *notes, InspirationStore *inspirations, DuoStore *duo,
                                              CalendarService &calendar)
{
    Sources sources;
    // The callbacks may outlive the stores, so they hold guarded pointers. A store that is null or
    // already destroyed then gives an empty list.
    const QPointer<NoteStore> noteStore(notes);
    const QPointer<InspirationStore> ideaStore(inspirations);
    const QPointer<DuoStore> duoStore(duo);
    const QPointer<CalendarService> calendarService(&calendar);
    sources.notes = [noteStore] { return noteStore ? noteStore->notes() : QList<halvero::MeetingNote>(); };
    sources.inspirations = [ideaStore] {
        return ideaStore ? ideaStore->items() : QList<halvero::Inspiration>();
    };
    sources.duoNotes = [duoStore] { return duoStore ? duoStore->notes() : QList<halvero::DuoNote>(); };
    // Only the repository turns a note id into a path, and only for a plain
    // name. The reader holds a copy of it, so the store may change folders
    // while a build reads.
    sources.duoText = [duoStore]() -> TextReader {
        // An empty reader makes readTexts() return at once, which leaves each free note with its
        // excerpt.
        if (!duoStore)
            return {};
        return [repo = duoStore->repo()](const QString &id) { return repo.read(id); };
    };
    sources.events = [calendarService](const QDateTime &from, const QDateTime &to) {
        return calendarService ? calendarService->events(from, to) : QList<EventRef>();
    };
    return sources;
}

void UniverseStore::observe(NoteStore *notes, InspirationStore *inspirations, DuoStore *duo, CalendarService &calendar)
{
    if (notes)
        connect(notes, &NoteStore::notesChanged, this, &UniverseStore::sourceChanged);
    if (inspirations)
        connect(inspirations, &InspirationStore::itemsChanged, this, &UniverseStore::sourceChanged);
    if (duo) {
        // When both signals fire for one change, the debounce merges them into a single refresh.
        connect(duo, &DuoStore::notesChanged, this, &UniverseStore::sourceChanged);
        connect(duo, &DuoStore::repoChanged, this, &UniverseStore::sourceChanged);
    }
    // Passed by reference, so it needs no null check. Qt drops these connections when either end
    // is destroyed.
    connect(&calendar, &CalendarService::revisionChanged, this, &UniverseStore::sourceChanged);
}

} // namespace vellora
