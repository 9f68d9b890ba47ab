/*
 * Keeps a sorted copy of the writable calendars and passes event reads and writes on to the store.
 * refreshStatus() maps the store's authorization to two flags and then calls reload(), which
 * rebuilds or clears the list; the store's changed signal leads to reload() too. The lookups by
 * ID, spoken name and default search that copy, so they do not find a read-only calendar. Writes
 * go to the store first and then bump the revision.
 */
#include "CalendarService.h"

#include "command/CalendarMatcher.h"

#include <QHashFunctions>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

// Must agree with operator==, which compares the same four fields: equal values hash alike.
// Colours that differ only beyond 8 bits per channel share a hash, which is a mere collision.
size_t qHash(const CalendarInfo &info, size_t seed)
{
    return qHashMulti(seed, info.id, info.title, info.color.rgba64().toArgb32(), info.source);
}

CalendarService::CalendarService(CalendarStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    refreshStatus();
    connect(&m_store, &CalendarStore::changed, this, &CalendarService::reload);
}

void CalendarService::requestAccess(std::function<void(bool)> done)
{
    QPointer<CalendarService> self(this);
    // The answer may come after the service is destroyed; done still runs then. An error counts as
    // a refusal even if granted is true.
    m_store.requestFullAccess([self, done = std::move(done)](bool granted, std::optional<QString> error) {
        if (self) {
            // The store forgets what it had read before access changed.
            if (!error)
                self->m_store.reset();
            self->refreshStatus();
        }
        if (done)
            done(granted && !error);
    });
}

void CalendarService::refreshStatus()
{
    using Status = CalendarStore::AuthorizationStatus;
    const Status status = m_store.authorizationStatus();
    const bool authorized = status == Status::FullAccess;
    // Write-only access counts as denied because this service also has to read calendars and
    // events. A status outside these and full access sets neither flag.
    const bool denied = status == Status::Denied || status == Status::Restricted || status == Status::WriteOnly;
    if (authorized != m_authorized) {
        m_authorized = authorized;
        emit authorizedChanged();
    }
    if (denied != m_denied) {
        m_denied = denied;
        emit deniedChanged();
    }
    // Runs even when neither flag moved, and comes last because reload() goes by the new
    // m_authorized.
    reload();
}

void CalendarService::reload()
{
    if (!m_authorized) {
        if (!m_calendars.isEmpty()) {
            m_calendars.clear();
            emit calendarsChanged();
        }
        return;
    }
    QList<StoreCalendarRef> writable;
    for (const StoreCalendarRef &calendar : m_store.calendars()) {
        if (calendar->allowsContentModifications)
            writable.append(calendar);
    }
    // Plain code-unit order, not collation, so that the list does not move
    // with the locale.
    std::stable_sort(writable.begin(), writable.end(), [](const StoreCalendarRef &a, const StoreCalendarRef &b) {
        if (a->sourceTitle != b->sourceTitle)
            return a->sourceTitle < b->sourceTitle;
        return a->title < b->title;
    });
    QList<CalendarInfo> list;
    for (const StoreCalendarRef &calendar : writable)
        list.append({calendar->id, calendar->title, calendar->color.isValid() ? calendar->color : systemBlue(),
                     calendar->sourceTitle});
    m_calendars = list;
    emit calendarsChanged();
    bumpRevision();
}

void CalendarService::bumpRevision()
{
    ++m_revision;
    emit revisionChanged();
}

void CalendarService::apply(const MeetingPlan &plan, CalendarEvent &event, const StoreCalendarRef &calendar) const
{
    event.setCalendar(calendar);
    event.setTitle(plan.title);
    event.setStartDate(plan.start);
    event.setEndDate(plan.end);
    event.setLocation(plan.location);
    event.setNotes(plan.notes);
    QList<EventAlarm> alarms;
    // The offset is in seconds, negative for before the start: 15 minutes gives -900, and 0 an
    // alarm at the start itself. With no value the empty list removes the alarms the event had.
    if (plan.alarmMinutesBefore)
        alarms.append(EventAlarm::relative(-qint64(*plan.alarmMinutesBefore) * 60));
    event.setAlarms(alarms);
}

EventRef CalendarService::create(const MeetingPlan &plan)
{
    const StoreCalendarRef calendar = m_store.calendar(plan.calendarID);
    if (!calendar)
        throw CalendarStoreError(QString::fromLatin1(errorDomain), calendarNotFoundCode, u"找不到目标日历"_s);
    EventRef event = m_store.newEvent(plan.uid);
    apply(plan, *event, calendar);
    // Set here and not in apply(), so update() leaves the event's all-day state as it was.
    event->setAllDay(plan.isAllDay);
    m_store.save(event);
    bumpRevision();
    return event;
}

void CalendarService::update(const EventRef &event, const MeetingPlan &plan, bool keepAlarms)
{
    const StoreCalendarRef calendar = m_store.calendar(plan.calendarID);
    // An unknown calendar or a null event ends the update quietly, with nothing written and no new
    // revision, whereas create() throws for an unknown calendar.
    if (!calendar || !event)
        return;
    // Copied first, since apply() overwrites the alarms.
    const QList<EventAlarm> alarms = event->alarms();
    apply(plan, *event, calendar);
    if (keepAlarms)
        event->setAlarms(alarms);
    save(event);
}

void CalendarService::save(const EventRef &event)
{
    m_store.save(event);
    // Reached only if the store did not throw, so a failed write leaves the revision alone.
    bumpRevision();
}

void CalendarService::deleteEvent(const EventRef &event)
{
    m_store.remove(event);
    bumpRevision();
}

void CalendarService::deleteEvent(const QString &identifier)
{
    if (EventRef event = m_store.event(identifier))
        deleteEvent(event);
}

QList<EventRef> CalendarService::events(const QDateTime &from, const QDateTime &to) const
{
    if (!m_authorized)
        return {};
    QList<EventRef> list = m_store.events(from, to);
    std::stable_sort(list.begin(), list.end(),
                     [](const EventRef &a, const EventRef &b) { return a->startDate() < b->startDate(); });
    return list;
}

std::optional<CalendarInfo> CalendarService::calendar(const QString &id) const
{
    for (const CalendarInfo &info : m_calendars) {
        if (info.id == id)
            return info;
    }
    return std::nullopt;
}

std::optional<CalendarInfo> CalendarService::match(const QString &spokenName) const
{
    const std::optional<int> index = halvero::CalendarMatcher::bestMatch(spokenName, calendarNames());
    if (!index || *index < 0 || *index >= m_calendars.size())
        return std::nullopt;
    return m_calendars.at(*index);
}

// A configured ID that is gone or read-only falls through to the system's default, and that to the
// first calendar in sort order. The result is none only when the list is empty.
std::optional<CalendarInfo> CalendarService::defaultCalendar(const QString &configured) const
{
    if (!configured.isEmpty()) {
        if (auto info = calendar(configured))
            return info;
    }
    if (const auto systemID = systemDefaultCalendarID()) {
        if (auto info = calendar(*systemID))
            return info;
    }
    if (!m_calendars.isEmpty())
        return m_calendars.first();
    return std::nullopt;
}

std::optional<QString> CalendarService::systemDefaultCalendarID() const
{
    if (!m_authorized)
        return std::nullopt;
    const StoreCalendarRef calendar = m_store.defaultCalendarForNewEvents();
    if (!calendar || !this->calendar(calendar->id))
        return std::nullopt;
    return calendar->id;
}

QStringList CalendarService::calendarNames() const
{
    QStringList names;
    for (const CalendarInfo &info : m_calendars)
        names.append(info.title);
    return names;
}

} // namespace vellora
