/*
 * Gives event handles their edit, save and rollback state, plus the store base that creates them.
 * Each handle keeps a saved and a current copy of its fields and shares a reset count with its
 * store. A reset only raises that count; the handle notices on its next read or edit and copies
 * the saved fields back over the current ones.
 */
#include "CalendarStore.h"

namespace vellora {

QColor systemBlue()
{
    return QColor(0x00, 0x7A, 0xFF);
}

QColor systemGreen()
{
    return QColor(0x34, 0xC7, 0x59);
}

QColor systemOrange()
{
    return QColor(0xFF, 0x95, 0x00);
}

QColor systemPurple()
{
    return QColor(0xAF, 0x52, 0xDE);
}

CalendarStoreError::CalendarStoreError(QString domain, int code, QString message)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

QDateTime EventAlarm::due(const QDateTime &start, const QDateTime &end) const
{
    if (absoluteDate)
        return *absoluteDate;
    // An offset of -900 on a 10:00 start is due at 09:45.
    return (related == Related::End ? end : start).addSecs(relativeOffset);
}

bool EventFields::operator==(const EventFields &other) const
{
    // Calendars match by id, so a new title or colour on one is no change to the event; the bool
    // test below tells a missing calendar from one with an empty id.
    const auto calendarId = [](const StoreCalendarRef &calendar) { return calendar ? calendar->id : QString(); };
    return title == other.title && start == other.start && end == other.end && isAllDay == other.isAllDay
        && location == other.location && notes == other.notes && url == other.url && alarms == other.alarms
        && attendees == other.attendees && calendarId(calendar) == calendarId(other.calendar)
        && bool(calendar) == bool(other.calendar);
}

// Starts at the present count, so resets from before the handle existed do not touch it.
CalendarEvent::CalendarEvent(EventOrigin origin, EventFields fields, std::shared_ptr<const quint64> resetCounter)
    : m_origin(std::move(origin))
    , m_saved(fields)
    , m_current(std::move(fields))
    , m_resetCounter(std::move(resetCounter))
    , m_seenResets(m_resetCounter ? *m_resetCounter : 0)
{
}

void CalendarEvent::catchUpWithReset() const
{
    if (m_resetCounter && *m_resetCounter != m_seenResets) {
        m_seenResets = *m_resetCounter;
        m_current = m_saved;
    }
}

const EventFields &CalendarEvent::fields() const
{
    catchUpWithReset();
    return m_current;
}

EventFields &CalendarEvent::edit()
{
    catchUpWithReset();
    return m_current;
}

void CalendarEvent::markSaved(EventOrigin origin)
{
    // Must come first, or edits that a reset has dropped would become the saved fields.
    catchUpWithReset();
    m_origin = std::move(origin);
    m_saved = m_current;
}

std::optional<EventAttendee> CalendarEvent::currentUserAttendee() const
{
    for (const EventAttendee &attendee : attendees()) {
        if (attendee.isCurrentUser)
            return attendee;
    }
    return std::nullopt;
}

bool CalendarEvent::declinedByCurrentUser() const
{
    const auto me = currentUserAttendee();
    return me && me->status == EventAttendee::Status::Declined;
}

CalendarStore::CalendarStore(QObject *parent)
    : QObject(parent)
{
}

StoreCalendarRef CalendarStore::calendar(const QString &identifier) const
{
    for (const StoreCalendarRef &calendar : calendars()) {
        if (calendar->id == identifier)
            return calendar;
    }
    return nullptr;
}

EventRef CalendarStore::newEvent(const QString &externalIdentifier)
{
    EventOrigin origin;
    // The uid itself stays empty, so isNew() holds until markSaved() brings an origin that has
    // one.
    origin.wantedUid = externalIdentifier;
    return makeEvent(std::move(origin), {});
}

void CalendarStore::reset()
{
    // Handles read this same counter through their pointer, so the store needs no list of them.
    ++*m_resetCounter;
}

EventRef CalendarStore::makeEvent(EventOrigin origin, EventFields fields) const
{
    return std::make_shared<CalendarEvent>(std::move(origin), std::move(fields), m_resetCounter);
}

} // namespace vellora
