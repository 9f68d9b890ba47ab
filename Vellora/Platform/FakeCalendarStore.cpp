/*
 * Keeps calendars and events in lists and builds a fresh event from the stored item for each
 * answer. Queries for events and the default calendar give nothing until the status is FullAccess.
 * A series is one item with a list of starts; changed and deleted occurrences are kept beside it,
 * keyed by their original start in milliseconds. Writes first run the injected failure and their
 * own checks, then change the item, and count themselves last.
 */
#include "FakeCalendarStore.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace vellora {

FakeCalendarStore::FakeCalendarStore(QObject *parent)
    : CalendarStore(parent)
{
}

StoreCalendarRef FakeCalendarStore::addCalendar(const StoreCalendar &calendar)
{
    auto ref = std::make_shared<const StoreCalendar>(calendar);
    m_calendars.append(ref);
    return ref;
}

EventRef FakeCalendarStore::addEvent(EventFields fields, const QList<QDateTime> &occurrences)
{
    Item item;
    item.calendarId = fields.calendar ? fields.calendar->id : QString();
    item.uid = u"fake-%1"_s.arg(m_nextId++);
    item.fields = std::move(fields);
    item.occurrences = occurrences;
    m_items.append(item);
    return first(m_items.last());
}

void FakeCalendarStore::requestFullAccess(std::function<void(bool, std::optional<QString>)> done)
{
    status = statusAfterRequest;
    const bool granted = status == AuthorizationStatus::FullAccess;
    // The status has already changed when this returns, but the callback runs from the event loop,
    // as an asynchronous answer would. The error is copied now, so setting requestError later does
    // not alter it, and destroying the store first drops the callback.
    QTimer::singleShot(0, this, [done = std::move(done), granted, error = requestError] {
        if (done)
            done(granted, error);
    });
}

StoreCalendarRef FakeCalendarStore::defaultCalendarForNewEvents() const
{
    if (status != AuthorizationStatus::FullAccess)
        return nullptr;
    for (const StoreCalendarRef &calendar : m_calendars) {
        if (calendar->id == defaultCalendarId)
            return calendar;
    }
    // An unset or unknown default id falls back to the calendar added first.
    return m_calendars.isEmpty() ? nullptr : m_calendars.first();
}

EventRef FakeCalendarStore::occurrence(const Item &item, const QDateTime &start) const
{
    EventOrigin origin{item.calendarId, item.uid, start, true, false};
    const qint64 key = start.toMSecsSinceEpoch();
    // A detached occurrence uses its own fields whole, start and end included, while the origin
    // keeps the original start. That start is how a later save or remove finds the same entry
    // again.
    if (item.detached.contains(key)) {
        origin.detached = true;
        return makeEvent(origin, item.detached.value(key));
    }
    EventFields fields = item.fields;
    // The length comes from the item's own fields: with 10:00 to 10:45 stored, an occurrence
    // starting at 14:00 ends at 14:45.
    fields.end = start.addSecs(item.fields.start.secsTo(item.fields.end));
    fields.start = start;
    return makeEvent(origin, fields);
}

EventRef FakeCalendarStore::first(const Item &item) const
{
    if (item.occurrences.isEmpty())
        return makeEvent(EventOrigin{item.calendarId, item.uid, std::nullopt, false, false}, item.fields);
    return occurrence(item, item.occurrences.first());
}

QList<EventRef> FakeCalendarStore::events(const QDateTime &from, const QDateTime &to) const
{
    QList<EventRef> out;
    if (status != AuthorizationStatus::FullAccess)
        return out;
    const auto overlaps = [&](const EventRef &e) {
        // The range is half-open: for 10:00 to 11:00, an event from 9:00 to 10:00 is out. The
        // second test lets in an event of no length at exactly 10:00, which the first would miss.
        return e->startDate() < to && (e->endDate() > from || (e->startDate() == e->endDate() && e->startDate() >= from));
    };
    for (const Item &item : m_items) {
        if (item.occurrences.isEmpty()) {
            EventRef e = first(item);
            if (overlaps(e))
                out.append(e);
            continue;
        }
        for (const QDateTime &start : item.occurrences) {
            if (item.removed.contains(start.toMSecsSinceEpoch()))
                continue;
            // Removal is checked by original start, overlap on the built event, so an occurrence
            // moved elsewhere is found at its new time.
            EventRef e = occurrence(item, start);
            if (overlaps(e))
                out.append(e);
        }
    }
    return out;
}

EventRef FakeCalendarStore::event(const QString &eventIdentifier) const
{
    if (status != AuthorizationStatus::FullAccess)
        return nullptr;
    for (const Item &item : m_items) {
        if (item.calendarId + u'/' + item.uid == eventIdentifier)
            return first(item);
    }
    return nullptr;
}

QList<EventRef> FakeCalendarStore::calendarItems(const QString &externalIdentifier) const
{
    QList<EventRef> out;
    if (status != AuthorizationStatus::FullAccess)
        return out;
    for (const Item &item : m_items) {
        if (item.uid == externalIdentifier)
            out.append(first(item));
    }
    return out;
}

// Matches by uid alone, so an event is still found after moving to another calendar. The pointer
// leads into m_items and must not be kept across an append or removal.
FakeCalendarStore::Item *FakeCalendarStore::item(const EventOrigin &origin)
{
    for (Item &item : m_items) {
        if (item.uid == origin.uid)
            return &item;
    }
    return nullptr;
}

void FakeCalendarStore::throwIfFailing()
{
    if (failNextWrite) {
        // Copied before the reset destroys it; resetting before the throw makes the failure strike
        // one write only.
        const CalendarStoreError error = *failNextWrite;
        failNextWrite.reset();
        throw error;
    }
}

void FakeCalendarStore::save(const EventRef &event)
{
    throwIfFailing();
    const EventFields fields = event->fields();
    if (!fields.calendar)
        throw CalendarStoreError::store(CalendarStoreError::NoCalendar, u"没有指定日历"_s);
    if (!fields.calendar->allowsContentModifications)
        throw CalendarStoreError::store(CalendarStoreError::ReadOnlyCalendar, u"日历是只读的，不能修改"_s);
    EventOrigin origin = event->origin();
    if (event->isNew()) {
        QString uid = origin.wantedUid;
        // A wanted uid is kept only if calendarItems() finds no item with it; otherwise a
        // generated one takes its place.
        if (uid.isEmpty() || !calendarItems(uid).isEmpty())
            uid = u"fake-%1"_s.arg(m_nextId++);
        Item item{fields.calendar->id, uid, fields, {}, {}, {}};
        m_items.append(item);
        origin = EventOrigin{item.calendarId, item.uid, std::nullopt, false, false};
    } else {
        Item *stored = item(origin);
        if (!stored)
            throw CalendarStoreError::store(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
        if (origin.recurring && origin.occurrenceDate) {
            // Only this occurrence changes. Moved from 10:00 to 14:00, it stays filed under 10:00,
            // and saving it again overwrites that entry.
            stored->detached.insert(origin.occurrenceDate->toMSecsSinceEpoch(), fields);
            origin.detached = true;
        } else {
            stored->fields = fields;
            stored->calendarId = fields.calendar->id;
            origin.calendarId = stored->calendarId;
        }
    }
    ++saves;
    event->markSaved(origin);
}

void FakeCalendarStore::remove(const EventRef &event)
{
    throwIfFailing();
    const EventOrigin &origin = event->origin();
    Item *stored = event->isNew() ? nullptr : item(origin);
    if (!stored)
        throw CalendarStoreError::store(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
    if (origin.recurring && origin.occurrenceDate) {
        // The date is only hidden: the item stays in the list, so eventCount() does not drop.
        stored->removed.insert(origin.occurrenceDate->toMSecsSinceEpoch());
    } else {
        m_items.removeIf([&](const Item &i) { return i.uid == origin.uid; });
    }
    ++removals;
}

} // namespace vellora
