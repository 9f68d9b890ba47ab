/*
 * Decides when calendar alarms become reminders and hands them to onFire. The poll timer, the
 * precise timer, store changes, waking and snooze() all lead into check(), which walks the events,
 * then the snoozed reminders, and collects the earliest moment still ahead. It ends by saving the
 * handled alarms in persist() and arming the precise timer in schedulePrecise(). m_fired survives
 * a restart through the preferences, while m_snoozed lives only in memory. Set onFire before
 * start(): an alarm that comes due without it is still recorded as handled.
 */
#include "ReminderScheduler.h"

#include "CalendarService.h"
#include "text/RegexCache.h"
#include "Support/SettingsStore.h"

#include <QDBusConnection>
#include <QSettings>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QString firedKey = u"firedReminders"_s;
constexpr int pollIntervalMs = 20000;
constexpr qint64 keepFiredSecs = 3 * 24 * 3600;
constexpr qint64 lookBehindSecs = 3600;
constexpr qint64 lookAheadSecs = 48 * 3600;
// A check that comes late still reminds this long after the alarm while the
// meeting has not started.
constexpr double lateLimitSecs = 900;
// Must stay longer than pollIntervalMs, so that a poll lands inside the window before the alarm is
// due. An alarm 45 s ahead is left alone now and seen again at about 25 s, when the precise timer
// takes it.
constexpr qint64 preciseWindowMs = 30000;

// Hosts of hosted video meetings: a link to one of them is the meeting link.
const QStringList meetingHosts = {
    u"zoom.us"_s, u"zoom.com.cn"_s, u"meeting.tencent.com"_s, u"voovmeeting.com"_s, u"teams.microsoft.com"_s,
    u"meet.google.com"_s, u"webex.com"_s, u"feishu.cn"_s, u"dingtalk.com"_s,
};

// Web links in free text: an explicit http(s) address or a bare "www." host.
// Links of any other scheme are never offered.
const QString linkPattern = u"(?i)(?:https?://|www\\.)[^\\s<>\"'“”‘’（）【】《》，。；！？、]+"_s;

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QList<QUrl> linksIn(const QString &text)
{
    QList<QUrl> links;
    for (const halvero::RegexMatch &match : halvero::Regex::allMatches(linkPattern, text)) {
        // Group 0 is the whole match. A match ending in ")." loses the full stop first and then
        // the bracket.
        QString found = match.text(0).value_or(QString());
        // Sentence punctuation after a link is not part of it.
        while (!found.isEmpty() && u".,;:!?)]}"_s.contains(found.back()))
            found.chop(1);
        // Without a scheme QUrl would read the host as a relative path, and the check below would
        // drop the link.
        if (found.startsWith(u"www."_s, Qt::CaseInsensitive))
            found.prepend(u"http://"_s);
        const QUrl url(found, QUrl::StrictMode);
        if (url.isValid() && isWebScheme(url) && !url.host().isEmpty())
            links.append(url);
    }
    return links;
}

} // namespace

ReminderScheduler::ReminderScheduler(CalendarService &calendar, SettingsStore &settings, Clock clock, QObject *parent)
    : QObject(parent)
    , m_calendar(calendar)
    , m_settings(settings)
    , m_clock(std::move(clock))
{
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(pollIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, this, &ReminderScheduler::check);
    m_preciseTimer = new QTimer(this);
    m_preciseTimer->setSingleShot(true);
    connect(m_preciseTimer, &QTimer::timeout, this, &ReminderScheduler::check);

    // The stored map is taken whole or not at all: one value that is not a date leaves m_fired
    // empty. Entries as old as the cutoff are skipped, the same bound persist() uses.
    const QVariant stored = m_settings.preferences().value(firedKey);
    if (stored.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = stored.toMap();
        const QDateTime cutoff = now().addSecs(-keepFiredSecs);
        QHash<QString, QDateTime> loaded;
        bool wellFormed = true;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value().typeId() != QMetaType::QDateTime) {
                wellFormed = false;
                break;
            }
            const QDateTime handled = it.value().toDateTime();
            if (handled > cutoff)
                loaded.insert(it.key(), handled);
        }
        if (wellFormed)
            m_fired = loaded;
    }
}

void ReminderScheduler::start()
{
    m_pollTimer->start();
    // start() may be called again: the timer restarts, but a second set of connections would run
    // check() twice for each change.
    if (!m_started) {
        m_started = true;
        connect(&m_calendar.store(), &CalendarStore::changed, this, &ReminderScheduler::check);
        // Timers do not run while the machine sleeps; logind says when it wakes.
        QDBusConnection::systemBus().connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                             u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this,
                                             SLOT(prepareForSleep(bool)));
    }
    check();
}

void ReminderScheduler::prepareForSleep(bool starting)
{
    // logind sends true before sleep and false after waking; only the second can have missed
    // alarms.
    if (!starting)
        check();
}

bool ReminderScheduler::isPolling() const
{
    return m_pollTimer->isActive();
}

std::optional<int> ReminderScheduler::preciseInterval() const
{
    if (!m_preciseTimer->isActive())
        return std::nullopt;
    return m_preciseTimer->interval();
}

QString ReminderScheduler::alarmKey(const CalendarEvent &event, const QDateTime &due)
{
    // Times are cut to whole seconds. A meeting "A" starting at 1000000 with an alarm ten minutes
    // earlier gives "A|1000000|999400". Moving the meeting or its alarm gives a new key, so it can
    // remind again.
    return event.calendarItemIdentifier() + u'|' + QString::number(event.startDate().toMSecsSinceEpoch() / 1000)
        + u'|' + QString::number(due.toMSecsSinceEpoch() / 1000);
}

void ReminderScheduler::check()
{
    // Without calendar access snoozed reminders wait too, since they are handled further down.
    if (!m_calendar.authorized())
        return;
    const QDateTime current = now();
    std::optional<QDateTime> next;
    const QSet<QString> muted = m_settings.mutedCalendarIDs();

    const QList<EventRef> events =
        m_calendar.events(current.addSecs(-lookBehindSecs), current.addSecs(lookAheadSecs));
    for (const EventRef &event : events) {
        // The null test on the calendar has to come before its id is read.
        if (event->isAllDay() || event->endDate() <= current || !event->calendar()
            || muted.contains(event->calendar()->id) || event->declinedByCurrentUser())
            continue;
        for (const EventAlarm &alarm : event->alarms()) {
            const QDateTime due = alarm.due(event->startDate(), event->endDate());
            const QString key = alarmKey(*event, due);
            if (m_fired.contains(key))
                continue;
            // An alarm still ahead is not recorded; it only competes for the precise timer.
            if (due > current) {
                if (!next || due < *next)
                    next = due;
                continue;
            }
            const double late = due.msecsTo(current) / 1000.0;
            // With a grace of 180 s, an alarm due at 9:50 for a 10:00 meeting still fires at 9:58,
            // 480 s late, because the meeting is ahead. At 10:01 it is 660 s late and the meeting
            // has begun, so it is recorded without a reminder.
            const bool fires = late <= grace || (event->startDate() > current && late < lateLimitSecs);
            // Recorded before onFire runs, so a check() entered from the callback, for example
            // through snooze(), does not fire the same alarm again.
            m_fired.insert(key, current);
            if (!fires || !onFire)
                continue;
            const StoreCalendarRef &calendar = event->calendar();
            MeetingReminder reminder;
            reminder.id = key;
            reminder.eventID = event->calendarItemIdentifier();
            reminder.title = event->title().value_or(QString());
            if (!event->title())
                reminder.title = u"会议"_s;
            reminder.start = event->startDate();
            reminder.end = event->endDate();
            reminder.fireDate = due;
            reminder.calendarTitle = calendar->title;
            reminder.calendarColor = calendar->color.isValid() ? calendar->color : systemBlue();
            reminder.location = event->location();
            reminder.meetingURL = findMeetingURL(*event);
            onFire(reminder);
        }
    }

    for (auto it = m_snoozed.begin(); it != m_snoozed.end();) {
        // A copy, because the entry is erased before onFire receives the reminder. Snoozed
        // reminders have no lateness limit: they fire at the first check at or after their time.
        const auto [due, reminder] = it->second;
        if (due <= current) {
            it = m_snoozed.erase(it);
            if (onFire)
                onFire(reminder);
            continue;
        }
        if (!next || due < *next)
            next = due;
        ++it;
    }

    persist();
    schedulePrecise(next);
}

void ReminderScheduler::snooze(const MeetingReminder &reminder, int minutes)
{
    // Keyed by the alarm, so snoozing the same reminder again replaces the earlier time. The
    // check() that follows arms the precise timer if the new time is near; with zero minutes it
    // fires the reminder at once.
    m_snoozed[reminder.id] = {now().addSecs(qint64(minutes) * 60), reminder};
    check();
}

void ReminderScheduler::persist()
{
    const QDateTime cutoff = now().addSecs(-keepFiredSecs);
    QVariantMap map;
    // Forgets entries past the keeping time while building the map, so neither m_fired nor the
    // preferences grow without end.
    for (auto it = m_fired.begin(); it != m_fired.end();) {
        if (it.value() <= cutoff) {
            it = m_fired.erase(it);
            continue;
        }
        map.insert(it.key(), it.value());
        ++it;
    }
    // A check every 20 s mostly finds nothing new; rewriting the same
    // value would still rewrite and flush the whole preferences file.
    if (m_settings.preferences().value(firedKey) != QVariant(map))
        m_settings.preferences().setValue(firedKey, map);
}

void ReminderScheduler::schedulePrecise(const std::optional<QDateTime> &next)
{
    // Stopped first, so that an alarm that was removed or moved leaves no old timer behind.
    m_preciseTimer->stop();
    if (!next)
        return;
    const qint64 ahead = now().msecsTo(*next);
    if (ahead >= preciseWindowMs)
        return;
    // The extra 100 ms put the check just past the due moment, where check() no longer counts the
    // alarm as ahead: 12000 ms gives 12100. The floor of 200 ms covers a moment that is almost
    // reached or already past. If the timer still runs early, check() arms it again.
    m_preciseTimer->start(int(std::max<qint64>(ahead + 100, 200)));
}

// Tries in order the event's own web address, the first link naming a known meeting host, and then
// the first link of any kind.
std::optional<QUrl> ReminderScheduler::findMeetingURL(const CalendarEvent &event)
{
    if (event.url() && isWebScheme(*event.url()))
        return *event.url();
    QStringList parts;
    if (event.location())
        parts.append(*event.location());
    if (event.notes())
        parts.append(*event.notes());
    // The space keeps a link at the end of the location from running into the notes. The location
    // comes first, so its links win among equals.
    const QString text = parts.join(u' ');
    if (text.isEmpty())
        return std::nullopt;
    const QList<QUrl> links = linksIn(text);
    for (const QUrl &link : links) {
        const QString address = link.toString();
        for (const QString &host : meetingHosts) {
            if (address.contains(host, Qt::CaseInsensitive))
                return link;
        }
    }
    if (links.isEmpty())
        return std::nullopt;
    return links.first();
}

} // namespace vellora
