#pragma once

#include "CalendarStore.h"

#include <memory>

namespace vellora {

// The embedded calendar store: one folder per calendar under the root, each
// with a "displayname" and a "color" file and one .ics file per event UID
// (the layout that vdir tools sync and read). A calendar folder may also hold
// "readonly" (the calendar allows no changes) and "addresses" (the user's own
// addresses, one a line, to recognise the user among attendees).
class IcsCalendarStore : public CalendarStore {
    Q_OBJECT
public:
    // An empty root means $XDG_DATA_HOME/Vellora/calendars.
    explicit IcsCalendarStore(const QString &rootPath = {}, QObject *parent = nullptr);
    ~IcsCalendarStore() override;

    static QString defaultRootPath();
    QString rootPath() const;
    QString calendarsFolder() const override { return rootPath(); }

    AuthorizationStatus authorizationStatus() const override;
    void requestFullAccess(std::function<void(bool, std::optional<QString>)> done) override;

    QList<StoreCalendarRef> calendars() const override;
    StoreCalendarRef defaultCalendarForNewEvents() const override;

    QList<EventRef> events(const QDateTime &from, const QDateTime &to) const override;
    EventRef event(const QString &eventIdentifier) const override;
    QList<EventRef> calendarItems(const QString &externalIdentifier) const override;

    void save(const EventRef &event) override;
    void remove(const EventRef &event) override;
    void reset() override;

    QStringList cutCalendars() const override;
    // What the user is told about a calendar whose events a query cut.
    static QString cutMessage(const QString &calendarTitle);

    // Reads changed files now instead of after the watcher's short delay.
    void rescan();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace vellora
