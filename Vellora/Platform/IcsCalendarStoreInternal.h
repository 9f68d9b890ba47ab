#pragma once

// Shared by the files of the embedded calendar store, and by nothing else.

#include "IcsCalendarStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace vellora::ics {

// What one query may cost. A hostile or broken file (a rule repeating every
// second, hundreds of rules in one event) must not stall or exhaust the app;
// whatever is cut is reported with the calendar it belongs to.
constexpr int maxOccurrencesPerEvent = 10000;
constexpr int maxOccurrencesPerQuery = 50000;
// One rule per event is the norm; a few more are tolerated.
constexpr int maxRulesPerEvent = 4;
constexpr int maxDatesPerEvent = 10000;
// Iterator steps per rule before the window is reached; rules that can skip
// ahead to the window never come near it.
constexpr int maxStepsPerRule = 100000;

QString utf8(const char *text);

// ---- Zones (IcsCalendarStoreZones.cpp) ---------------------------------------

// The frame a DATE-TIME value is written in.
struct Zone {
    enum class Kind { Floating, Utc, Ical, Qt };
    Kind kind = Kind::Floating;
    icaltimezone *ical = nullptr;
    QTimeZone qt;
    QByteArray tzid; // as written in the TZID parameter

    bool named() const { return kind == Kind::Ical || kind == Kind::Qt; }
    static Zone utc() { return Zone{Kind::Utc, nullptr, {}, {}}; }
};

Zone zoneOf(icalproperty *prop, icalcomponent *vcal, const icaltimetype &value);
// A zone named without a VTIMEZONE: an IANA name, possibly behind a vendor
// prefix, or a Windows name. Invalid when neither.
QTimeZone namedZone(const QByteArray &tzid);
QDateTime toInstant(const icaltimetype &t, const Zone &zone);
icaltimetype wallTime(const QDateTime &instant, const Zone &zone);
icaltimetype dateValue(const QDate &date);
icaltimetype utcNow();
QDateTime localMidnight(const QDate &date);
// The local date of the last day an all-day event covers, plus one.
QDate exclusiveEndDate(const QDateTime &end, const QDate &startDate);

// ---- Properties (IcsCalendarStoreProperties.cpp) -----------------------------

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

QList<icalcomponent *> subcomponents(icalcomponent *parent, icalcomponent_kind kind);
QList<icalproperty *> properties(icalcomponent *comp, icalproperty_kind kind);
icalproperty *datedProperty(icalcomponent *comp, icalproperty_kind kind, icalcomponent *vcal, icaltimetype &value);
std::optional<QString> textProperty(icalcomponent *comp, icalproperty_kind kind);
void setTextProperty(icalcomponent *comp, icalproperty_kind kind, const std::optional<QString> &text);
void setDate(icalcomponent *comp, icalproperty_kind kind, const QDate &date);
void setDateTime(icalcomponent *comp, icalproperty_kind kind, const QDateTime &instant, const Zone &zone);
void removeAll(icalcomponent *comp, icalproperty_kind kind);
EventAttendee::Status statusOf(icalproperty *prop);
QString plainAddress(QString address);
std::optional<EventAlarm> alarmOf(icalcomponent *valarm, icalcomponent *vcal);
QList<EventAlarm> alarmsOf(icalcomponent *comp, icalcomponent *vcal);
void writeAlarms(icalcomponent *comp, icalcomponent *vcal, const QList<EventAlarm> &alarms,
                 const std::optional<QString> &title);
// An alarm whose text was the old title (as this store writes it, or as
// another program wrote it alike) takes the new one; any other text is the
// user's own and stays.
void retitleAlarms(icalcomponent *comp, const std::optional<QString> &oldTitle, const std::optional<QString> &newTitle);
void bumpRevision(icalcomponent *comp);
icalcomponent *newCalendarComponent();

// ---- Parsed files (IcsCalendarStoreParsing.cpp) ------------------------------

// An extra date of a series; a period gives the occurrence its own length.
struct ExtraDate {
    QDateTime start;
    std::optional<qint64> lengthSecs;
};

// One VEVENT as read.
struct Component {
    icalcomponent *comp = nullptr; // inside its unit's calendar
    int unit = 0;                  // which VCALENDAR of the file holds it
    int position = 0;              // among every VEVENT of the file, from 0
    QString uid;                   // as written, or made up when there is none
    bool uidMadeUp = false;
    EventFields fields;
    Zone zone;                     // of DTSTART
    icaltimetype dtstart{};        // as written, zone resolved when the file has it
    std::optional<QDateTime> recurrenceId;
    QDate recurrenceDay;           // the date as written in RECURRENCE-ID
    bool thisAndFuture = false;
    int sequence = 0;
    QDateTime stamp;
    bool hasRules = false;         // RRULE or RDATE
    QList<icalproperty *> rules;   // at most maxRulesPerEvent
    bool cut = false;              // rules or dates beyond the caps were left out
    qint64 durationSecs = 0;       // timed events
    qint64 durationDays = 0;       // all-day events
    QSet<qint64> exdates;          // instants, msecs
    QSet<QDate> exdateDays;        // whole days left out
    QList<ExtraDate> rdates;
};

struct Series {
    QString uid;
    int master = -1;
    QList<int> overrides; // one per occurrence, the best copy
};

// One VCALENDAR of a file and where its events sit in the file's text, so
// that a write replaces exactly the events it changes.
struct Unit {
    ComponentPtr vcal;
    qsizetype begin = 0;   // first byte of BEGIN:VCALENDAR
    qsizetype closing = 0; // first byte of END:VCALENDAR; new events go here
    qsizetype end = 0;     // after the END:VCALENDAR line
    QList<icalcomponent *> vevents;
    QList<std::pair<qsizetype, qsizetype>> ranges; // of each VEVENT, when known for all
    // False when the text could not be matched to the parsed events, or
    // the file held no VCALENDAR at all; such a unit is written whole.
    bool exact = false;
};

struct IcsFile {
    QString name;
    qint64 size = -1;
    QDateTime modified;
    QByteArray text;
    std::vector<Unit> units;
    std::vector<Component> components;
    QList<Series> series;
    bool cut = false;

    const Series *findSeries(const QString &uid) const;
    // The series of a made-up identifier, even after a real UID was written.
    const Series *seriesAt(int position) const;
};

std::unique_ptr<IcsFile> parseFile(const QString &path, const StoreCalendarRef &calendar);
QString madeUpUid(const QString &fileName, int position);
// The position named by a made-up identifier of this file, or -1.
int madeUpPosition(const QString &uid, const QString &fileName);
bool looksMadeUp(const QString &uid);

// ---- Writing (IcsCalendarStoreWriting.cpp) -----------------------------------

// Lines end with CRLF and are folded at 75 octets, never inside a character.
QByteArray foldedText(icalcomponent *comp);

// Changes to the events of one file; everything not named stays as it was,
// byte for byte where the file's text allows it.
struct FileEdit {
    QHash<const icalcomponent *, icalcomponent *> replaced; // nullptr: removed
    QHash<int, QList<icalcomponent *>> added;               // by unit
    std::vector<ComponentPtr> owned;

    icalcomponent *replace(const icalcomponent *original, ComponentPtr with);
    void remove(const icalcomponent *original) { replaced.insert(original, nullptr); }
    void add(int unit, ComponentPtr comp);
};

// The text after the edit, and whether anything besides zones is left.
QByteArray render(const IcsFile &file, const FileEdit &edit, bool *empty);

// ---- Folders (IcsCalendarStoreFolders.cpp) -----------------------------------

struct Folder {
    QString id;
    QString path;
    StoreCalendarRef info;
    std::vector<std::unique_ptr<IcsFile>> files; // by name
};

StoreCalendarRef readCalendar(const QString &path, const QString &id);

[[noreturn]] void fail(CalendarStoreError::Code code, const QString &message);

} // namespace vellora::ics

namespace vellora {

struct IcsCalendarStore::Data {
    IcsCalendarStore *q = nullptr;
    QString root;
    bool loaded = false;
    bool ownWritePending = false;
    std::vector<std::unique_ptr<ics::Folder>> folders; // by id
    QFileSystemWatcher *watcher = nullptr;
    QTimer *rescanTimer = nullptr;
    // Calendars whose events the last query had to cut, and those already
    // reported in the log.
    mutable QStringList cut;
    mutable QSet<QString> reportedCut;

    bool accessible() const { return q->authorizationStatus() == AuthorizationStatus::FullAccess; }
    void ensureLoaded();
    ics::Folder *folder(const QString &id) const;

    // Folders (IcsCalendarStoreFolders.cpp)
    bool sync();
    bool syncFiles(ics::Folder &folder);
    void reloadFile(ics::Folder &folder, const QString &name);
    void watch();

    struct Found {
        ics::Folder *folder = nullptr;
        ics::IcsFile *file = nullptr;
        const ics::Series *series = nullptr;
    };
    Found find(const QString &calendarId, const QString &uid) const;

    // Expansion (IcsCalendarStoreExpansion.cpp)
    EventRef handle(const ics::Component &c, const ics::Series &series, const ics::IcsFile &file,
                    const QString &calendarId, const std::optional<QDateTime> &start,
                    const std::optional<qint64> &length, const std::optional<QDateTime> &occurrence,
                    bool detached, const QDateTime *from = nullptr, const QDateTime *to = nullptr) const;
    // Appends the occurrences of one series, at most `cap` of a recurring
    // one; false when the cap stopped it (and then nothing was appended
    // unless `keepWhenCut`).
    bool collect(const ics::Folder &folder, const ics::IcsFile &file, const ics::Series &series,
                 const QDateTime &from, const QDateTime &to, QList<EventRef> &out, int cap, bool keepWhenCut) const;
    QList<EventRef> occurrences(const QDateTime &from, const QDateTime &to) const;
    EventRef firstOccurrence(const ics::Folder &folder, const ics::IcsFile &file, const ics::Series &series) const;

    // Writing (IcsCalendarStoreWriting.cpp)
    void write(const QString &path, const QByteArray &bytes);
    void writeEdit(ics::Folder &folder, const ics::IcsFile &file, const ics::FileEdit &edit);
    void removeFile(ics::Folder &folder, const QString &name);
    // The stored series of a handle, in a calendar that allows changes; throws.
    Found findWritable(const EventOrigin &origin) const;
    QString freeUid(const QString &wanted) const;
};

} // namespace vellora
