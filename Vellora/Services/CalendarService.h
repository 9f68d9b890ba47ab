#pragma once

#include "records/Notes.h"

#include "Platform/CalendarStore.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vellora {

// One calendar the user can write to.
struct CalendarInfo {
    QString id;
    QString title;
    QColor color;
    QString source; // the account's title

    bool operator==(const CalendarInfo &) const = default;
};
size_t qHash(const CalendarInfo &info, size_t seed = 0);

// A fully resolved meeting to write.
struct MeetingPlan {
    QString title;
    QDateTime start;
    QDateTime end;
    QString calendarID;
    std::optional<int> alarmMinutesBefore; // none: no alarm; 0: at the start
    std::optional<QString> location;       // none clears it
    std::optional<QString> notes;          // none clears them
    // Read by create() only: a meeting brought back after its deletion keeps
    // its whole days and its UID (when no other event took it meanwhile).
    bool isAllDay = false;
    QString uid = {};

    bool operator==(const MeetingPlan &) const = default;
};

// The one way into the user's calendars: access state, the writable
// calendars, a revision that views watch, and the writes and queries.
// Failures are the store's own errors, plus one of the service's own: the
// target calendar is unknown.
class CalendarService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)
    Q_PROPERTY(bool denied READ denied NOTIFY deniedChanged)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
public:
    static constexpr const char *errorDomain = "Lorimel";
    static constexpr int calendarNotFoundCode = 1;

    explicit CalendarService(CalendarStore &store, QObject *parent = nullptr);

    CalendarStore &store() const { return m_store; }
    bool authorized() const { return m_authorized; }
    bool denied() const { return m_denied; }
    const QList<CalendarInfo> &calendars() const { return m_calendars; }
    qint64 revision() const { return m_revision; }

    // Asks for access; `done` gets the granted flag on the main thread.
    void requestAccess(std::function<void(bool)> done = {});
    void refreshStatus();
    void reload();

    // Throw CalendarStoreError.
    EventRef create(const MeetingPlan &plan);
    void update(const EventRef &event, const MeetingPlan &plan, bool keepAlarms);
    void save(const EventRef &event);
    void deleteEvent(const EventRef &event);
    // An identifier the store does not know is no error.
    void deleteEvent(const QString &identifier);

    // Sorted by start; equal starts keep the store's order.
    QList<EventRef> events(const QDateTime &from, const QDateTime &to) const;
    std::optional<CalendarInfo> calendar(const QString &id) const;
    std::optional<CalendarInfo> match(const QString &spokenName) const;
    std::optional<CalendarInfo> defaultCalendar(const QString &configured) const;
    std::optional<QString> systemDefaultCalendarID() const;
    QStringList calendarNames() const;
    // The live event behind a minutes record's stored link: by identifier, on
    // the link's day, then by external identifier; null without access or
    // when none of these finds it (CalendarServiceOccurrence.cpp).
    EventRef occurrence(const halvero::NoteMeetingLink &link) const;

signals:
    void authorizedChanged();
    void deniedChanged();
    void calendarsChanged();
    void revisionChanged();

private:
    void apply(const MeetingPlan &plan, CalendarEvent &event, const StoreCalendarRef &calendar) const;
    void bumpRevision();

    CalendarStore &m_store;
    bool m_authorized = false;
    bool m_denied = false;
    QList<CalendarInfo> m_calendars;
    qint64 m_revision = 0;
};

} // namespace vellora
