#pragma once

#include "CalendarStore.h"

#include <QHash>
#include <QSet>

namespace vellora {

// An in-memory calendar store for tests: calendars and events are added by
// the test, access is whatever the test says, and the next write can be made
// to fail. Its own writes announce nothing; emitChanged() stands in for a
// change made elsewhere.
class FakeCalendarStore : public CalendarStore {
    Q_OBJECT
public:
    explicit FakeCalendarStore(QObject *parent = nullptr);

    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    // What a request turns the status into, and the error it reports.
    AuthorizationStatus statusAfterRequest = AuthorizationStatus::FullAccess;
    std::optional<QString> requestError;
    // Thrown by the next save or remove, which then changes nothing.
    std::optional<CalendarStoreError> failNextWrite;
    QString defaultCalendarId;
    QString folder;
    int saves = 0;
    int removals = 0;

    StoreCalendarRef addCalendar(const StoreCalendar &calendar);
    // A single event, or with occurrence starts a series whose occurrences
    // keep the event's length. Returns the stored event (its first occurrence).
    EventRef addEvent(EventFields fields, const QList<QDateTime> &occurrences = {});
    void emitChanged() { emit changed(); }
    int eventCount() const { return int(m_items.size()); }

    AuthorizationStatus authorizationStatus() const override { return status; }
    void requestFullAccess(std::function<void(bool, std::optional<QString>)> done) override;
    QList<StoreCalendarRef> calendars() const override { return m_calendars; }
    StoreCalendarRef defaultCalendarForNewEvents() const override;
    QList<EventRef> events(const QDateTime &from, const QDateTime &to) const override;
    EventRef event(const QString &eventIdentifier) const override;
    QList<EventRef> calendarItems(const QString &externalIdentifier) const override;
    void save(const EventRef &event) override;
    void remove(const EventRef &event) override;
    QString calendarsFolder() const override { return folder; }

private:
    struct Item {
        QString calendarId;
        QString uid;
        EventFields fields;
        QList<QDateTime> occurrences;
        QHash<qint64, EventFields> detached;
        QSet<qint64> removed;
    };
    Item *item(const EventOrigin &origin);
    EventRef occurrence(const Item &item, const QDateTime &start) const;
    EventRef first(const Item &item) const;
    void throwIfFailing();

    QList<StoreCalendarRef> m_calendars;
    QList<Item> m_items;
    int m_nextId = 1;
};

} // namespace vellora
