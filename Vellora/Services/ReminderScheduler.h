#pragma once

#include "Platform/CalendarStore.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QTimer;

namespace vellora {

class CalendarService;
class SettingsStore;

// One alarm of a meeting that came due.
struct MeetingReminder {
    QString id; // the alarm key
    QString eventID;
    QString title;
    QDateTime start;
    QDateTime end;
    QDateTime fireDate;
    QString calendarTitle;
    QColor calendarColor;
    std::optional<QString> location;
    std::optional<QUrl> meetingURL;

    bool operator==(const MeetingReminder &) const = default;
};

// Turns the alarms of the user's events into reminders: it reads the store
// every 20 s, when the store changes and after the machine wakes, and fires
// each alarm once, remembering handled alarms in the preferences so that a
// restart does not repeat them.
class ReminderScheduler : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Handled alarms are kept under "firedReminders" in the settings'
    // preferences.
    ReminderScheduler(CalendarService &calendar, SettingsStore &settings, Clock clock = {},
                      QObject *parent = nullptr);

    void start();
    void check();
    // Brings the reminder back after the given minutes.
    void snooze(const MeetingReminder &reminder, int minutes);

    std::function<void(const MeetingReminder &)> onFire;
    // How late a due alarm is still shown in any case, in seconds.
    double grace = 180;

    // The alarm key: event, start and due moment.
    static QString alarmKey(const CalendarEvent &event, const QDateTime &due);
    static std::optional<QUrl> findMeetingURL(const CalendarEvent &event);

    const QHash<QString, QDateTime> &fired() const { return m_fired; }
    // Milliseconds the precise timer was armed for, while it runs.
    std::optional<int> preciseInterval() const;
    bool isPolling() const;

private slots:
    void prepareForSleep(bool starting);

private:
    void persist();
    void schedulePrecise(const std::optional<QDateTime> &next);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    CalendarService &m_calendar;
    SettingsStore &m_settings;
    Clock m_clock;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_preciseTimer = nullptr;
    QHash<QString, QDateTime> m_fired;
    std::map<QString, std::pair<QDateTime, MeetingReminder>> m_snoozed;
    bool m_started = false;
};

} // namespace vellora
