#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {

// The colour shown for a calendar that has none of its own.
QColor systemBlue();
// Fixed companions of it for samples that show several calendars.
QColor systemGreen();
QColor systemOrange();
QColor systemPurple();

// A failure of the calendar store or of a service over it: a domain and a code
// for callers that tell failures apart, and the Chinese text shown to the user.
class CalendarStoreError : public std::exception {
public:
    static constexpr const char *storeDomain = "VelloraCalendarStore";
    enum Code { ReadOnlyCalendar = 1, NoCalendar = 2, WriteFailed = 3, NotFound = 4, NoAccess = 5, Unsupported = 6 };

    CalendarStoreError(QString domain, int code, QString message);
    static CalendarStoreError store(Code code, QString message) { return {storeDomain, code, std::move(message)}; }

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    // The localized description.
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_domain;
    int m_code;
    QString m_message;
    QByteArray m_what;
};

// One calendar of the store, as the store describes it.
struct StoreCalendar {
    QString id;
    QString title;
    QColor color; // invalid when the calendar has none
    bool allowsContentModifications = true;
    QString sourceTitle; // the account the calendar belongs to
    // Addresses under which the user appears in attendee lists.
    QStringList userAddresses;

    bool operator==(const StoreCalendar &) const = default;
};
using StoreCalendarRef = std::shared_ptr<const StoreCalendar>;

struct EventAlarm {
    enum class Related { Start, End };

    std::optional<QDateTime> absoluteDate;
    // Seconds from the start (or the end), negative before it. An alarm at an
    // absolute date has offset 0.
    qint64 relativeOffset = 0;
    Related related = Related::Start;

    static EventAlarm relative(qint64 offset, Related related = Related::Start) { return {{}, offset, related}; }
    static EventAlarm absolute(const QDateTime &date) { return {date, 0, Related::Start}; }
    // The moment the alarm is due for an occurrence with these times.
    QDateTime due(const QDateTime &start, const QDateTime &end) const;

    bool operator==(const EventAlarm &) const = default;
};

struct EventAttendee {
    // The numbering of participant states that stored links and callers use.
    enum class Status { Unknown = 0, Pending = 1, Accepted = 2, Declined = 3, Tentative = 4, Delegated = 5,
                        Completed = 6, InProcess = 7 };

    std::optional<QString> name;
    QString address; // without "mailto:"
    Status status = Status::Unknown;
    bool isCurrentUser = false;

    bool operator==(const EventAttendee &) const = default;
};

// What a caller may change on an event. Absent texts are absent properties,
// which is not the same as an empty text.
struct EventFields {
    std::optional<QString> title;
    QDateTime start;
    QDateTime end; // exclusive; for an all-day event the midnight after its last day
    bool isAllDay = false;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QUrl> url;
    QList<EventAlarm> alarms;
    QList<EventAttendee> attendees;
    StoreCalendarRef calendar;

    bool operator==(const EventFields &other) const;
};

// Where a fetched event came from, for the store that made it.
struct EventOrigin {
    QString calendarId;
    QString uid;
    // The original start of this occurrence in a recurring series.
    std::optional<QDateTime> occurrenceDate;
    bool recurring = false;
    bool detached = false; // an occurrence saved on its own
    // For an event not saved yet: the UID to write when no other event has
    // it, so that a deleted meeting brought back is the same meeting.
    QString wantedUid = {};
};

// One event or one occurrence of a series, shared between the store and the
// callers that hold it. Setters change the handle only; nothing reaches the
// files before the store saves it, and the store's reset() drops unsaved
// changes from every handle it gave out.
class CalendarEvent {
public:
    // Empty for an event that was never saved. All occurrences of a series
    // share it.
    QString eventIdentifier() const { return m_origin.uid.isEmpty() ? QString() : m_origin.calendarId + u'/' + m_origin.uid; }
    QString calendarItemIdentifier() const { return eventIdentifier(); }
    // The UID written in the file; empty before the first save.
    QString calendarItemExternalIdentifier() const { return m_origin.uid; }
    bool hasRecurrenceRules() const { return m_origin.recurring; }
    bool isDetached() const { return m_origin.detached; }
    std::optional<QDateTime> occurrenceDate() const { return m_origin.occurrenceDate; }
    bool isNew() const { return m_origin.uid.isEmpty(); }

    const std::optional<QString> &title() const { return fields().title; }
    const QDateTime &startDate() const { return fields().start; }
    const QDateTime &endDate() const { return fields().end; }
    bool isAllDay() const { return fields().isAllDay; }
    const std::optional<QString> &location() const { return fields().location; }
    const std::optional<QString> &notes() const { return fields().notes; }
    const std::optional<QUrl> &url() const { return fields().url; }
    const QList<EventAlarm> &alarms() const { return fields().alarms; }
    const QList<EventAttendee> &attendees() const { return fields().attendees; }
    const StoreCalendarRef &calendar() const { return fields().calendar; }
    // The first attendee that is the user, if any.
    std::optional<EventAttendee> currentUserAttendee() const;
    bool declinedByCurrentUser() const;

    void setTitle(std::optional<QString> title) { edit().title = std::move(title); }
    void setStartDate(const QDateTime &start) { edit().start = start; }
    void setEndDate(const QDateTime &end) { edit().end = end; }
    void setAllDay(bool allDay) { edit().isAllDay = allDay; }
    void setLocation(std::optional<QString> location) { edit().location = std::move(location); }
    void setNotes(std::optional<QString> notes) { edit().notes = std::move(notes); }
    void setURL(std::optional<QUrl> url) { edit().url = std::move(url); }
    void setAlarms(QList<EventAlarm> alarms) { edit().alarms = std::move(alarms); }
    void addAlarm(const EventAlarm &alarm) { edit().alarms.append(alarm); }
    void setCalendar(StoreCalendarRef calendar) { edit().calendar = std::move(calendar); }

    const EventFields &fields() const;
    const EventFields &savedFields() const { return m_saved; }
    bool hasChanges() const { return fields() != m_saved; }
    const EventOrigin &origin() const { return m_origin; }

    // For stores: a handle on stored data, or on a new unsaved event.
    CalendarEvent(EventOrigin origin, EventFields fields, std::shared_ptr<const quint64> resetCounter);
    // For stores: the handle now stands for what was written.
    void markSaved(EventOrigin origin);

private:
    EventFields &edit();
    void catchUpWithReset() const;

    EventOrigin m_origin;
    EventFields m_saved;
    mutable EventFields m_current;
    std::shared_ptr<const quint64> m_resetCounter;
    mutable quint64 m_seenResets = 0;
};
using EventRef = std::shared_ptr<CalendarEvent>;

// The user's calendars and their events.
class CalendarStore : public QObject {
    Q_OBJECT
public:
    enum class AuthorizationStatus { NotDetermined, Restricted, Denied, FullAccess, WriteOnly };

    explicit CalendarStore(QObject *parent = nullptr);

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for full access; the answer arrives later on the main thread. An
    // error text comes with a refusal that was a failure.
    virtual void requestFullAccess(std::function<void(bool granted, std::optional<QString> error)> done) = 0;

    // Every calendar of the store, read-only ones included.
    virtual QList<StoreCalendarRef> calendars() const = 0;
    virtual StoreCalendarRef calendar(const QString &identifier) const;
    virtual StoreCalendarRef defaultCalendarForNewEvents() const = 0;

    // Every event of every calendar that overlaps the span, series expanded
    // into occurrences, in the store's order (not sorted by time).
    virtual QList<EventRef> events(const QDateTime &from, const QDateTime &to) const = 0;
    // The event, or the first occurrence of the series, with this identifier.
    virtual EventRef event(const QString &eventIdentifier) const = 0;
    // Every series or event with this UID, in any calendar.
    virtual QList<EventRef> calendarItems(const QString &externalIdentifier) const = 0;

    // A new unsaved event without a calendar; it is written under the given
    // UID when the store has no event with it.
    EventRef newEvent(const QString &externalIdentifier = {});
    // Saves or removes this event, or this occurrence only. Throws
    // CalendarStoreError.
    virtual void save(const EventRef &event) = 0;
    virtual void remove(const EventRef &event) = 0;

    // Drops the unsaved changes of every handle and reads the store afresh.
    virtual void reset();
    // The calendars whose occurrences the last query had to leave partly out
    // (rules repeating too often to show), by identifier.
    virtual QStringList cutCalendars() const { return {}; }

    // The folder where the user adds calendars of this store, for messages
    // that send them there; empty when the store has no such place.
    virtual QString calendarsFolder() const { return {}; }

signals:
    // Something in the store changed, by this process or another.
    void changed();

protected:
    std::shared_ptr<const quint64> resetCounter() const { return m_resetCounter; }
    EventRef makeEvent(EventOrigin origin, EventFields fields) const;

private:
    std::shared_ptr<quint64> m_resetCounter = std::make_shared<quint64>(0);
};

} // namespace vellora
