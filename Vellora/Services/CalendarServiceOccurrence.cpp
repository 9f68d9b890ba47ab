/*
 * Finds the current event for a stored link in up to three lookups, going from the most exact to
 * the loosest.
 */
#include "Services/CalendarService.h"

#include "command/Calendar.h"
#include "Support/Fmt.h"

namespace vellora {

EventRef CalendarService::occurrence(const halvero::NoteMeetingLink &link) const
{
    if (!authorized())
        return nullptr;
    // Every occurrence of a series answers to the series' identifier, so a
    // repeating link is told apart by its day instead.
    if (!link.recurring && !link.eventID.isEmpty())
        if (EventRef event = m_store.event(link.eventID))
            return event;

    const halvero::Calendar &cal = Fmt::cal();
    const QDateTime dayStart = cal.startOfDay(link.start);
    for (const EventRef &event : events(dayStart, cal.addingDays(1, dayStart))) {
        const QString identifier = event->eventIdentifier();
        const QString external = event->calendarItemExternalIdentifier();
        // Empty identifiers go in as none, so that a blank one is not taken for a real value.
        // events() sorts by start, so the earliest match of the day is returned.
        if (link.matches(identifier.isEmpty() ? std::nullopt : std::optional(identifier),
                         external.isEmpty() ? std::nullopt : std::optional(external), event->startDate(), cal))
            return event;
    }

    if (link.externalID && !link.externalID->isEmpty()) {
        const QList<EventRef> items = m_store.calendarItems(*link.externalID);
        if (!items.isEmpty())
            return items.first();
    }
    return nullptr;
}

} // namespace vellora
