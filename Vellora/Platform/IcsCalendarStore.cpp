#include "IcsCalendarStore.h"

#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Every calendar of this store lives on this machine.
const QString localSourceTitle = u"本机"_s;
const QString defaultCalendarFolder = u"default"_s;
const QString defaultCalendarTitle = u"日历"_s;
const char *const productId = "-//Vellora//Vellora Calendar//ZH";
// A rule that would give more instances than this (a secondly rule, say) is
// cut off rather than allowed to stall every query.
constexpr int maxInstancesPerRule = 100000;
constexpr int rescanDelayMs = 150;

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// ---- Times -----------------------------------------------------------------

// The frame a DATE-TIME value is written in.
struct Zone {
    enum class Kind { Floating, Utc, Ical, Qt };
    Kind kind = Kind::Floating;
    icaltimezone *ical = nullptr;
    QTimeZone qt;
    QByteArray tzid; // as written in the TZID parameter

    bool named() const { return kind == Kind::Ical || kind == Kind::Qt; }
};

Zone zoneOf(icalproperty *prop, icalcomponent *vcal, const icaltimetype &value)
{
    Zone zone;
    if (value.is_date)
        return zone;
    if (icaltime_is_utc(value)) {
        zone.kind = Zone::Kind::Utc;
        return zone;
    }
    icalparameter *param = prop ? icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER) : nullptr;
    const char *tzid = param ? icalparameter_get_tzid(param) : nullptr;
    if (!tzid || !*tzid)
        return zone;
    zone.tzid = tzid;
    if (icaltimezone *ical = vcal ? icalcomponent_get_timezone(vcal, tzid) : nullptr) {
        zone.kind = Zone::Kind::Ical;
        zone.ical = ical;
        return zone;
    }
    // Many writers name an Olson zone (or a Windows one) without a VTIMEZONE.
    QTimeZone qt(zone.tzid);
    if (!qt.isValid()) {
        const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(zone.tzid);
        if (!iana.isEmpty())
            qt = QTimeZone(iana);
    }
    if (qt.isValid()) {
        zone.kind = Zone::Kind::Qt;
        zone.qt = qt;
        return zone;
    }
    if (icaltimezone *builtin = icaltimezone_get_builtin_timezone(tzid)) {
        zone.kind = Zone::Kind::Ical;
        zone.ical = builtin;
        return zone;
    }
    // An unknown zone: read as floating time rather than lose the event.
    zone.tzid.clear();
    return zone;
}

QDateTime toInstant(const icaltimetype &t, const Zone &zone)
{
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    switch (zone.kind) {
    case Zone::Kind::Utc:
        return QDateTime(date, time, Qt::UTC);
    case Zone::Kind::Ical: {
        icaltimetype wall = t;
        wall.zone = nullptr;
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(wall, zone.ical), Qt::UTC);
    }
    case Zone::Kind::Qt:
        return QDateTime(date, time, zone.qt).toUTC();
    case Zone::Kind::Floating:
        break;
    }
    return QDateTime(date, time, Qt::LocalTime).toUTC();
}

icaltimetype wallTime(const QDateTime &instant, const Zone &zone)
{
    if (zone.kind == Zone::Kind::Ical) {
        icaltimetype t = icaltime_from_timet_with_zone(instant.toSecsSinceEpoch(), 0, zone.ical);
        t.zone = nullptr;
        return t;
    }
    QDateTime local;
    switch (zone.kind) {
    case Zone::Kind::Utc:
        local = instant.toUTC();
        break;
    case Zone::Kind::Qt:
        local = instant.toTimeZone(zone.qt);
        break;
    default:
        local = instant.toLocalTime();
        break;
    }
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    t.is_date = 0;
    t.zone = zone.kind == Zone::Kind::Utc ? icaltimezone_get_utc_timezone() : nullptr;
    return t;
}

icaltimetype dateValue(const QDate &date)
{
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.is_date = 1;
    return t;
}

icaltimetype utcNow()
{
    return wallTime(QDateTime::currentDateTimeUtc(), Zone{Zone::Kind::Utc, nullptr, {}, {}});
}

// The local date of the last day an all-day event covers, plus one.
QDate exclusiveEndDate(const QDateTime &end, const QDate &startDate)
{
    const QDateTime local = end.toLocalTime();
    QDate date = local.date();
    if (local.time() != QTime(0, 0))
        date = date.addDays(1);
    return date > startDate ? date : startDate.addDays(1);
}

icalproperty *replaceProperty(icalcomponent *comp, icalproperty_kind kind)
{
    icalproperty *prop = icalcomponent_get_first_property(comp, kind);
    if (!prop) {
        prop = icalproperty_new(kind);
        icalcomponent_add_property(comp, prop);
    }
    icalproperty_remove_parameter_by_kind(prop, ICAL_VALUE_PARAMETER);
    icalproperty_remove_parameter_by_kind(prop, ICAL_TZID_PARAMETER);
    return prop;
}

void setDate(icalcomponent *comp, icalproperty_kind kind, const QDate &date)
{
    icalproperty_set_value(replaceProperty(comp, kind), icalvalue_new_date(dateValue(date)));
}

void setDateTime(icalcomponent *comp, icalproperty_kind kind, const QDateTime &instant, const Zone &zone)
{
    icalproperty *prop = replaceProperty(comp, kind);
    icalproperty_set_value(prop, icalvalue_new_datetime(wallTime(instant, zone)));
    if (zone.named())
        icalproperty_add_parameter(prop, icalparameter_new_tzid(zone.tzid.constData()));
}

void removeAll(icalcomponent *comp, icalproperty_kind kind)
{
    while (icalproperty *prop = icalcomponent_get_first_property(comp, kind)) {
        icalcomponent_remove_property(comp, prop);
        icalproperty_free(prop);
    }
}

QList<icalcomponent *> subcomponents(icalcomponent *parent, icalcomponent_kind kind)
{
    QList<icalcomponent *> list;
    for (icalcomponent *c = icalcomponent_get_first_component(parent, kind); c;
         c = icalcomponent_get_next_component(parent, kind))
        list.append(c);
    return list;
}

QList<icalproperty *> properties(icalcomponent *comp, icalproperty_kind kind)
{
    QList<icalproperty *> list;
    for (icalproperty *p = icalcomponent_get_first_property(comp, kind); p;
         p = icalcomponent_get_next_property(comp, kind))
        list.append(p);
    return list;
}

std::optional<QString> textProperty(icalcomponent *comp, icalproperty_kind kind)
{
    icalproperty *prop = icalcomponent_get_first_property(comp, kind);
    if (!prop)
        return std::nullopt;
    const icalvalue *value = icalproperty_get_value(prop);
    if (!value)
        return QString();
    const char *text = icalvalue_isa(value) == ICAL_TEXT_VALUE ? icalvalue_get_text(value)
                                                               : icalproperty_get_value_as_string(prop);
    return utf8(text);
}

void setTextProperty(icalcomponent *comp, icalproperty_kind kind, const std::optional<QString> &text)
{
    removeAll(comp, kind);
    if (!text)
        return;
    const QByteArray bytes = text->toUtf8();
    icalproperty *prop = icalproperty_new(kind);
    icalproperty_set_value(prop, kind == ICAL_URL_PROPERTY ? icalvalue_new_uri(bytes.constData())
                                                           : icalvalue_new_text(bytes.constData()));
    icalcomponent_add_property(comp, prop);
}

// ---- Parsed data -----------------------------------------------------------

struct Component {
    icalcomponent *comp = nullptr;
    QString uid;
    EventFields fields;
    Zone zone;                 // of DTSTART
    icaltimetype dtstart{};    // as written, zone resolved when the file has it
    std::optional<QDateTime> recurrenceId;
    bool hasRules = false;     // RRULE or RDATE
    qint64 durationSecs = 0;   // timed events
    qint64 durationDays = 0;   // all-day events
    QSet<qint64> exdates;      // instants, msecs
    QSet<QDate> exdateDays;    // DATE exclusions
    QList<QDateTime> rdates;
};

struct Series {
    QString uid;
    int master = -1;
    QList<int> overrides;
};

struct IcsFile {
    QString name;
    qint64 size = -1;
    QDateTime modified;
    icalcomponent *vcal = nullptr;
    std::vector<Component> components;
    QList<Series> series;

    IcsFile() = default;
    IcsFile(const IcsFile &) = delete;
    IcsFile &operator=(const IcsFile &) = delete;
    ~IcsFile()
    {
        if (vcal)
            icalcomponent_free(vcal);
    }
    const Series *findSeries(const QString &uid) const
    {
        for (const Series &s : series) {
            if (s.uid == uid)
                return &s;
        }
        return nullptr;
    }
};

struct Folder {
    QString id;
    QString path;
    StoreCalendarRef info;
    std::vector<std::unique_ptr<IcsFile>> files; // by name
};

EventAttendee::Status statusOf(icalproperty *prop)
{
    icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_PARTSTAT_PARAMETER);
    if (!param)
        return EventAttendee::Status::Pending; // NEEDS-ACTION is the default
    switch (icalparameter_get_partstat(param)) {
    case ICAL_PARTSTAT_NEEDSACTION: return EventAttendee::Status::Pending;
    case ICAL_PARTSTAT_ACCEPTED: return EventAttendee::Status::Accepted;
    case ICAL_PARTSTAT_DECLINED: return EventAttendee::Status::Declined;
    case ICAL_PARTSTAT_TENTATIVE: return EventAttendee::Status::Tentative;
    case ICAL_PARTSTAT_DELEGATED: return EventAttendee::Status::Delegated;
    case ICAL_PARTSTAT_COMPLETED: return EventAttendee::Status::Completed;
    case ICAL_PARTSTAT_INPROCESS: return EventAttendee::Status::InProcess;
    default: return EventAttendee::Status::Unknown;
    }
}

QString plainAddress(QString address)
{
    address = halvero::Text::trimmingWhitespaceAndNewlines(address);
    if (address.startsWith(u"mailto:"_s, Qt::CaseInsensitive))
        address = address.mid(7);
    return address;
}

std::optional<EventAlarm> alarmOf(icalcomponent *valarm, icalcomponent *vcal)
{
    icalproperty *trigger = icalcomponent_get_first_property(valarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger)
        return std::nullopt;
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    if (!icaltime_is_null_time(value.time))
        return EventAlarm::absolute(toInstant(value.time, zoneOf(trigger, vcal, value.time)));
    icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    const bool toEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    return EventAlarm::relative(icaldurationtype_as_int(value.duration),
                                toEnd ? EventAlarm::Related::End : EventAlarm::Related::Start);
}

QList<EventAlarm> alarmsOf(icalcomponent *comp, icalcomponent *vcal)
{
    QList<EventAlarm> alarms;
    for (icalcomponent *valarm : subcomponents(comp, ICAL_VALARM_COMPONENT)) {
        if (auto alarm = alarmOf(valarm, vcal))
            alarms.append(*alarm);
    }
    return alarms;
}

icalproperty *datedProperty(icalcomponent *comp, icalproperty_kind kind, icalcomponent *vcal, icaltimetype &value)
{
    icalproperty *prop = icalcomponent_get_first_property(comp, kind);
    if (!prop)
        return nullptr;
    value = icalproperty_get_datetime_with_component(prop, vcal);
    if (icaltime_is_null_time(value))
        return nullptr;
    return prop;
}

std::optional<Component> parseComponent(icalcomponent *comp, icalcomponent *vcal, const StoreCalendarRef &calendar)
{
    Component c;
    c.comp = comp;
    c.uid = utf8(icalcomponent_get_uid(comp));
    icaltimetype dtstart;
    icalproperty *startProp = datedProperty(comp, ICAL_DTSTART_PROPERTY, vcal, dtstart);
    if (c.uid.isEmpty() || !startProp)
        return std::nullopt;
    c.dtstart = dtstart;
    c.zone = zoneOf(startProp, vcal, dtstart);
    EventFields &f = c.fields;
    f.calendar = calendar;
    f.isAllDay = dtstart.is_date;
    f.start = toInstant(dtstart, c.zone);

    icaltimetype dtend;
    if (icalproperty *endProp = datedProperty(comp, ICAL_DTEND_PROPERTY, vcal, dtend)) {
        f.end = toInstant(dtend, zoneOf(endProp, vcal, dtend));
    } else if (icalproperty *duration = icalcomponent_get_first_property(comp, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(duration);
        if (f.isAllDay)
            f.end = QDateTime(f.start.toLocalTime().date().addDays(d.weeks * 7 + d.days), QTime(0, 0), Qt::LocalTime).toUTC();
        else
            f.end = f.start.addSecs(icaldurationtype_as_int(d));
    } else {
        f.end = f.isAllDay ? QDateTime(f.start.toLocalTime().date().addDays(1), QTime(0, 0), Qt::LocalTime).toUTC()
                           : f.start;
    }
    if (f.isAllDay) {
        const QDate startDate = f.start.toLocalTime().date();
        const QDate endDate = exclusiveEndDate(f.end, startDate);
        c.durationDays = startDate.daysTo(endDate);
        f.end = QDateTime(endDate, QTime(0, 0), Qt::LocalTime).toUTC();
    } else {
        if (f.end < f.start)
            f.end = f.start;
        c.durationSecs = f.start.secsTo(f.end);
    }

    f.title = textProperty(comp, ICAL_SUMMARY_PROPERTY);
    f.location = textProperty(comp, ICAL_LOCATION_PROPERTY);
    f.notes = textProperty(comp, ICAL_DESCRIPTION_PROPERTY);
    if (auto url = textProperty(comp, ICAL_URL_PROPERTY))
        f.url = QUrl(*url);
    f.alarms = alarmsOf(comp, vcal);
    for (icalproperty *prop : properties(comp, ICAL_ATTENDEE_PROPERTY)) {
        EventAttendee attendee;
        attendee.address = plainAddress(utf8(icalproperty_get_attendee(prop)));
        if (icalparameter *cn = icalproperty_get_first_parameter(prop, ICAL_CN_PARAMETER))
            attendee.name = utf8(icalparameter_get_cn(cn));
        attendee.status = statusOf(prop);
        attendee.isCurrentUser = calendar->userAddresses.contains(attendee.address.toLower());
        f.attendees.append(attendee);
    }

    icaltimetype rid;
    if (icalproperty *ridProp = datedProperty(comp, ICAL_RECURRENCEID_PROPERTY, vcal, rid))
        c.recurrenceId = toInstant(rid, zoneOf(ridProp, vcal, rid));

    c.hasRules = icalcomponent_get_first_property(comp, ICAL_RRULE_PROPERTY) != nullptr;
    for (icalproperty *prop : properties(comp, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(prop);
        const icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        if (icaltime_is_null_time(t))
            continue;
        c.rdates.append(toInstant(t, zoneOf(prop, vcal, t)));
        c.hasRules = true;
    }
    for (icalproperty *prop : properties(comp, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_datetime_with_component(prop, vcal);
        if (icaltime_is_null_time(t))
            continue;
        if (t.is_date && !f.isAllDay)
            c.exdateDays.insert(QDate(t.year, t.month, t.day));
        else
            c.exdates.insert(toInstant(t, zoneOf(prop, vcal, t)).toMSecsSinceEpoch());
    }
    return c;
}

std::unique_ptr<IcsFile> parseFile(const QString &path, const StoreCalendarRef &calendar)
{
    auto file = std::make_unique<IcsFile>();
    const QFileInfo info(path);
    file->name = info.fileName();
    file->size = info.size();
    file->modified = info.lastModified();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return file;
    const QByteArray bytes = in.readAll();
    icalcomponent *root = icalparser_parse_string(bytes.constData());
    if (!root)
        return file;
    if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        // A bare VEVENT: wrap it so that saving writes a whole calendar.
        icalcomponent *vcal = icalcomponent_new_vcalendar();
        icalcomponent_add_component(vcal, root);
        root = vcal;
    }
    file->vcal = root;
    for (icalcomponent *comp : subcomponents(root, ICAL_VEVENT_COMPONENT)) {
        auto parsed = parseComponent(comp, root, calendar);
        if (!parsed)
            continue;
        const int index = int(file->components.size());
        Series *series = nullptr;
        for (Series &s : file->series) {
            if (s.uid == parsed->uid)
                series = &s;
        }
        if (!series) {
            file->series.append(Series{parsed->uid, -1, {}});
            series = &file->series.last();
        }
        if (parsed->recurrenceId)
            series->overrides.append(index);
        else if (series->master < 0)
            series->master = index;
        file->components.push_back(std::move(*parsed));
    }
    return file;
}

QString readMetadata(const QString &folder, const QString &name)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return halvero::Text::trimmingWhitespaceAndNewlines(QString::fromUtf8(file.readAll()));
}

QColor parseColor(const QString &text)
{
    // vdir colours may carry an alpha byte at the end ("#RRGGBBAA"); Qt reads
    // nine characters as "#AARRGGBB".
    if (text.size() == 9 && text.startsWith(u'#')) {
        const QColor color(text.left(7));
        bool ok = false;
        const int alpha = text.mid(7).toInt(&ok, 16);
        if (!color.isValid() || !ok)
            return {};
        QColor withAlpha = color;
        withAlpha.setAlpha(alpha);
        return withAlpha;
    }
    const QColor color(text);
    return color.isValid() ? color : QColor();
}

StoreCalendarRef readCalendar(const QString &path, const QString &id)
{
    auto calendar = std::make_shared<StoreCalendar>();
    calendar->id = id;
    calendar->title = readMetadata(path, u"displayname"_s);
    if (calendar->title.isEmpty())
        calendar->title = id;
    calendar->color = parseColor(readMetadata(path, u"color"_s));
    calendar->allowsContentModifications = !QFileInfo::exists(path + u"/readonly"_s) && QFileInfo(path).isWritable();
    calendar->sourceTitle = localSourceTitle;
    for (const QString &line : readMetadata(path, u"addresses"_s).split(u'\n', Qt::SkipEmptyParts)) {
        const QString address = plainAddress(line).toLower();
        if (!address.isEmpty())
            calendar->userAddresses.append(address);
    }
    return calendar;
}

bool overlaps(const QDateTime &start, const QDateTime &end, const QDateTime &from, const QDateTime &to)
{
    if (start >= to)
        return false;
    return end > from || (start == end && start >= from);
}

// Where the edits of a handle are written: the component of this event or of
// this occurrence.
icalcomponent *findComponent(icalcomponent *vcal, const QString &uid, const std::optional<QDateTime> &recurrenceId)
{
    for (icalcomponent *comp : subcomponents(vcal, ICAL_VEVENT_COMPONENT)) {
        if (utf8(icalcomponent_get_uid(comp)) != uid)
            continue;
        icaltimetype rid;
        icalproperty *ridProp = datedProperty(comp, ICAL_RECURRENCEID_PROPERTY, vcal, rid);
        if (!recurrenceId && !ridProp)
            return comp;
        if (recurrenceId && ridProp && toInstant(rid, zoneOf(ridProp, vcal, rid)) == *recurrenceId)
            return comp;
    }
    return nullptr;
}

void bumpRevision(icalcomponent *comp)
{
    icalcomponent_set_sequence(comp, icalcomponent_get_sequence(comp) < 0 ? 1 : icalcomponent_get_sequence(comp) + 1);
    icalcomponent_set_dtstamp(comp, utcNow());
}

icalcomponent *newAlarm(const EventAlarm &alarm, const std::optional<QString> &title)
{
    icalcomponent *valarm = icalcomponent_new_valarm();
    icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // DISPLAY alarms must carry a description.
    const QByteArray description = (title && !title->isEmpty() ? *title : u"会议"_s).toUtf8();
    icalcomponent_add_property(valarm, icalproperty_new_description(description.constData()));
    icaltriggertype trigger{};
    if (alarm.absoluteDate) {
        trigger.time = wallTime(*alarm.absoluteDate, Zone{Zone::Kind::Utc, nullptr, {}, {}});
        trigger.duration = icaldurationtype_null_duration();
        icalproperty *prop = icalproperty_new_trigger(trigger);
        icalproperty_add_parameter(prop, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(valarm, prop);
    } else {
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_from_int(int(alarm.relativeOffset));
        icalproperty *prop = icalproperty_new_trigger(trigger);
        if (alarm.related == EventAlarm::Related::End)
            icalproperty_add_parameter(prop, icalparameter_new_related(ICAL_RELATED_END));
        icalcomponent_add_property(valarm, prop);
    }
    return valarm;
}

// Alarms that stay keep their own VALARM, with whatever else it carries.
void writeAlarms(icalcomponent *comp, icalcomponent *vcal, const QList<EventAlarm> &alarms,
                 const std::optional<QString> &title)
{
    QList<icalcomponent *> old = subcomponents(comp, ICAL_VALARM_COMPONENT);
    for (icalcomponent *valarm : old)
        icalcomponent_remove_component(comp, valarm);
    QList<std::optional<EventAlarm>> oldAlarms;
    for (icalcomponent *valarm : old)
        oldAlarms.append(alarmOf(valarm, vcal));
    for (const EventAlarm &alarm : alarms) {
        icalcomponent *reused = nullptr;
        for (int i = 0; i < old.size(); ++i) {
            if (old[i] && oldAlarms[i] == alarm) {
                reused = old[i];
                old[i] = nullptr;
                break;
            }
        }
        icalcomponent_add_component(comp, reused ? reused : newAlarm(alarm, title));
    }
    for (icalcomponent *valarm : old) {
        if (valarm)
            icalcomponent_free(valarm);
    }
}

void writeTimes(icalcomponent *comp, const EventFields &fields, const Zone &zone)
{
    removeAll(comp, ICAL_DURATION_PROPERTY);
    if (fields.isAllDay) {
        const QDate startDate = fields.start.toLocalTime().date();
        setDate(comp, ICAL_DTSTART_PROPERTY, startDate);
        setDate(comp, ICAL_DTEND_PROPERTY, exclusiveEndDate(fields.end, startDate));
        return;
    }
    setDateTime(comp, ICAL_DTSTART_PROPERTY, fields.start, zone);
    setDateTime(comp, ICAL_DTEND_PROPERTY, std::max(fields.end, fields.start), zone);
}

// Writes what differs between the saved and the current fields; attendees are
// not ours to change.
void writeFields(icalcomponent *comp, icalcomponent *vcal, const EventFields &saved, const EventFields &current,
                 const Zone &zone, bool forceTimes)
{
    if (current.title != saved.title)
        setTextProperty(comp, ICAL_SUMMARY_PROPERTY, current.title);
    if (current.location != saved.location)
        setTextProperty(comp, ICAL_LOCATION_PROPERTY, current.location);
    if (current.notes != saved.notes)
        setTextProperty(comp, ICAL_DESCRIPTION_PROPERTY, current.notes);
    if (current.url != saved.url)
        setTextProperty(comp, ICAL_URL_PROPERTY,
                        current.url ? std::optional<QString>(current.url->toString(QUrl::FullyEncoded)) : std::nullopt);
    if (forceTimes || current.start != saved.start || current.end != saved.end || current.isAllDay != saved.isAllDay) {
        // A timed event that was all-day has no zone of its own to keep.
        const Zone frame = saved.isAllDay && !current.isAllDay ? Zone{Zone::Kind::Utc, nullptr, {}, {}} : zone;
        writeTimes(comp, current, frame);
    }
    if (current.alarms != saved.alarms)
        writeAlarms(comp, vcal, current.alarms, current.title);
}

void addExdate(icalcomponent *master, const Component &parsed, const QDateTime &occurrence)
{
    icalproperty *prop;
    if (parsed.fields.isAllDay) {
        prop = icalproperty_new_exdate(dateValue(occurrence.toLocalTime().date()));
    } else {
        prop = icalproperty_new_exdate(wallTime(occurrence, parsed.zone));
        if (parsed.zone.named())
            icalproperty_add_parameter(prop, icalparameter_new_tzid(parsed.zone.tzid.constData()));
    }
    icalcomponent_add_property(master, prop);
}

icalcomponent *newCalendarComponent()
{
    icalcomponent *vcal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(vcal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(vcal, icalproperty_new_prodid(productId));
    return vcal;
}

struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

[[noreturn]] void fail(CalendarStoreError::Code code, const QString &message)
{
    throw CalendarStoreError::store(code, message);
}

} // namespace

// ---- Store -------------------------------------------------------------------

struct IcsCalendarStore::Data {
    IcsCalendarStore *q = nullptr;
    QString root;
    bool loaded = false;
    bool ownWritePending = false;
    std::vector<std::unique_ptr<Folder>> folders; // by id
    QFileSystemWatcher *watcher = nullptr;
    QTimer *rescanTimer = nullptr;

    bool accessible() const { return q->authorizationStatus() == AuthorizationStatus::FullAccess; }

    void ensureLoaded()
    {
        if (!loaded && accessible()) {
            loaded = true;
            sync();
        }
    }

    Folder *folder(const QString &id) const
    {
        for (const auto &f : folders) {
            if (f->id == id)
                return f.get();
        }
        return nullptr;
    }

    // Reads what changed on disk; true when anything did.
    bool sync()
    {
        bool changed = false;
        QStringList ids;
        if (accessible())
            ids = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::vector<std::unique_ptr<Folder>> next;
        for (const QString &id : ids) {
            const QString path = root + u'/' + id;
            StoreCalendarRef info = readCalendar(path, id);
            std::unique_ptr<Folder> folder;
            for (auto &old : folders) {
                if (old && old->id == id) {
                    folder = std::move(old);
                    break;
                }
            }
            if (!folder || !(*folder->info == *info)) {
                folder = std::make_unique<Folder>();
                folder->id = id;
                folder->path = path;
                folder->info = info;
                changed = true;
            }
            changed |= syncFiles(*folder);
            next.push_back(std::move(folder));
        }
        for (const auto &old : folders) {
            if (old)
                changed = true;
        }
        folders = std::move(next);
        watch();
        return changed;
    }

    bool syncFiles(Folder &folder)
    {
        bool changed = false;
        const QFileInfoList entries = QDir(folder.path).entryInfoList({u"*.ics"_s}, QDir::Files, QDir::Name);
        std::vector<std::unique_ptr<IcsFile>> next;
        for (const QFileInfo &entry : entries) {
            std::unique_ptr<IcsFile> file;
            for (auto &old : folder.files) {
                if (old && old->name == entry.fileName()) {
                    file = std::move(old);
                    break;
                }
            }
            if (!file || file->size != entry.size() || file->modified != entry.lastModified()) {
                file = parseFile(entry.filePath(), folder.info);
                changed = true;
            }
            next.push_back(std::move(file));
        }
        for (const auto &old : folder.files) {
            if (old)
                changed = true;
        }
        folder.files = std::move(next);
        return changed;
    }

    void reloadFile(Folder &folder, const QString &name)
    {
        const QString path = folder.path + u'/' + name;
        auto it = std::find_if(folder.files.begin(), folder.files.end(),
                               [&](const auto &f) { return f->name == name; });
        if (!QFileInfo::exists(path)) {
            if (it != folder.files.end())
                folder.files.erase(it);
        } else if (it != folder.files.end()) {
            *it = parseFile(path, folder.info);
        } else {
            auto file = parseFile(path, folder.info);
            auto pos = std::lower_bound(folder.files.begin(), folder.files.end(), name,
                                        [](const auto &f, const QString &n) { return f->name < n; });
            folder.files.insert(pos, std::move(file));
        }
        ownWritePending = true;
        rescanTimer->start();
    }

    void watch()
    {
        QStringList wanted;
        if (QFileInfo::exists(root))
            wanted.append(root);
        for (const auto &folder : folders) {
            wanted.append(folder->path);
            // Files edited in place change no directory entry.
            for (const QString &name : QDir(folder->path).entryList(QDir::Files))
                wanted.append(folder->path + u'/' + name);
        }
        const QSet<QString> wantedSet(wanted.begin(), wanted.end());
        QStringList current = watcher->files() + watcher->directories();
        const QSet<QString> currentSet(current.begin(), current.end());
        QStringList gone;
        for (const QString &path : currentSet) {
            if (!wantedSet.contains(path))
                gone.append(path);
        }
        QStringList added;
        for (const QString &path : wanted) {
            if (!currentSet.contains(path))
                added.append(path);
        }
        if (!gone.isEmpty())
            watcher->removePaths(gone);
        if (!added.isEmpty())
            watcher->addPaths(added);
    }

    struct Found {
        Folder *folder = nullptr;
        IcsFile *file = nullptr;
        const Series *series = nullptr;
    };

    Found find(const QString &calendarId, const QString &uid) const
    {
        Folder *f = folder(calendarId);
        if (!f)
            return {};
        for (const auto &file : f->files) {
            if (const Series *series = file->findSeries(uid))
                return {f, file.get(), series};
        }
        return {f, nullptr, nullptr};
    }

    EventRef handle(const Component &c, const Series &series, const IcsFile &file, const QString &calendarId,
                    const std::optional<QDateTime> &start, const std::optional<QDateTime> &occurrence) const
    {
        EventOrigin origin;
        origin.calendarId = calendarId;
        origin.uid = series.uid;
        const Component *master = series.master >= 0 ? &file.components[series.master] : nullptr;
        origin.recurring = master ? master->hasRules : !series.overrides.isEmpty();
        origin.detached = c.recurrenceId.has_value();
        origin.occurrenceDate = origin.recurring ? (c.recurrenceId ? c.recurrenceId : occurrence) : std::nullopt;
        EventFields fields = c.fields;
        if (start) {
            fields.start = *start;
            fields.end = c.fields.isAllDay
                ? QDateTime(start->toLocalTime().date().addDays(c.durationDays), QTime(0, 0), Qt::LocalTime).toUTC()
                : start->addSecs(c.durationSecs);
        }
        return q->makeEvent(std::move(origin), std::move(fields));
    }

    // Every start of a recurring master from `earliest` up to `to`, without
    // exclusions and without the instances that an override replaces.
    QList<QDateTime> starts(const Component &m, const QSet<qint64> &overridden, const QDateTime &earliest,
                            const QDateTime &to) const
    {
        QList<QDateTime> list;
        const auto consider = [&](const QDateTime &s) {
            if (s < earliest || s >= to)
                return;
            const qint64 ms = s.toMSecsSinceEpoch();
            if (overridden.contains(ms) || m.exdates.contains(ms))
                return;
            if (!m.exdateDays.isEmpty() && m.exdateDays.contains(s.toLocalTime().date()))
                return;
            list.append(s);
        };
        consider(m.fields.start);
        for (icalproperty *prop : properties(m.comp, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(prop);
            icalrecur_iterator *it = icalrecur_iterator_new(rule, m.dtstart);
            if (!it)
                continue;
            for (int n = 0; n < maxInstancesPerRule; ++n) {
                const icaltimetype t = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(t))
                    break;
                const QDateTime s = toInstant(t, m.zone);
                if (s >= to)
                    break;
                consider(s);
            }
            icalrecur_iterator_free(it);
        }
        for (const QDateTime &s : m.rdates)
            consider(s);
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }

    void collect(const Folder &folder, const IcsFile &file, const Series &series, const QDateTime &from,
                 const QDateTime &to, QList<EventRef> &out) const
    {
        const Component *master = series.master >= 0 ? &file.components[series.master] : nullptr;
        if (master && !master->hasRules) {
            if (overlaps(master->fields.start, master->fields.end, from, to))
                out.append(handle(*master, series, file, folder.id, std::nullopt, std::nullopt));
            return;
        }
        QList<EventRef> found;
        QSet<qint64> overridden;
        for (int index : series.overrides) {
            const Component &o = file.components[index];
            overridden.insert(o.recurrenceId->toMSecsSinceEpoch());
            if (overlaps(o.fields.start, o.fields.end, from, to))
                found.append(handle(o, series, file, folder.id, std::nullopt, std::nullopt));
        }
        if (master) {
            const QDateTime earliest = master->fields.isAllDay ? from.addDays(-(master->durationDays + 1))
                                                               : from.addSecs(-master->durationSecs);
            for (const QDateTime &s : starts(*master, overridden, earliest, to)) {
                EventRef event = handle(*master, series, file, folder.id, s, s);
                if (overlaps(event->startDate(), event->endDate(), from, to))
                    found.append(std::move(event));
            }
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const EventRef &a, const EventRef &b) { return a->startDate() < b->startDate(); });
        out.append(found);
    }

    EventRef firstOccurrence(const Folder &folder, const IcsFile &file, const Series &series) const
    {
        if (series.master >= 0) {
            const Component &m = file.components[series.master];
            for (int index : series.overrides) {
                if (*file.components[index].recurrenceId == m.fields.start)
                    return handle(file.components[index], series, file, folder.id, std::nullopt, std::nullopt);
            }
            return handle(m, series, file, folder.id, std::nullopt, m.fields.start);
        }
        if (!series.overrides.isEmpty())
            return handle(file.components[series.overrides.first()], series, file, folder.id, std::nullopt,
                          std::nullopt);
        return nullptr;
    }

    void write(const QString &path, icalcomponent *vcal)
    {
        icalcomponent_strip_errors(vcal);
        char *text = icalcomponent_as_ical_string_r(vcal);
        const QByteArray bytes(text ? text : "");
        free(text);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            fail(CalendarStoreError::WriteFailed, u"无法写入日历文件：%1"_s.arg(out.errorString()));
    }

    void removeFile(Folder &folder, const QString &name)
    {
        const QString path = folder.path + u'/' + name;
        if (QFileInfo::exists(path) && !QFile::remove(path))
            fail(CalendarStoreError::WriteFailed, u"无法删除日历文件"_s);
    }
};

IcsCalendarStore::IcsCalendarStore(const QString &rootPath, QObject *parent)
    : CalendarStore(parent)
    , d(std::make_unique<Data>())
{
    // libical's default is to abort on malformed input; a bad file must only
    // be skipped.
    icalerror_set_errors_are_fatal(0);
    d->q = this;
    d->root = rootPath.isEmpty() ? defaultRootPath() : QDir::cleanPath(rootPath);
    d->watcher = new QFileSystemWatcher(this);
    d->rescanTimer = new QTimer(this);
    d->rescanTimer->setSingleShot(true);
    d->rescanTimer->setInterval(rescanDelayMs);
    connect(d->rescanTimer, &QTimer::timeout, this, &IcsCalendarStore::rescan);
    const auto later = [this] { d->rescanTimer->start(); };
    connect(d->watcher, &QFileSystemWatcher::directoryChanged, this, later);
    connect(d->watcher, &QFileSystemWatcher::fileChanged, this, later);
    if (QFileInfo::exists(d->root))
        d->watcher->addPath(d->root);
}

IcsCalendarStore::~IcsCalendarStore() = default;

QString IcsCalendarStore::defaultRootPath()
{
    // $XDG_DATA_HOME, or ~/.local/share without it (and a private folder
    // while tests run in Qt's test mode).
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(data + u"/Vellora/calendars"_s);
}

QString IcsCalendarStore::rootPath() const
{
    return d->root;
}

CalendarStore::AuthorizationStatus IcsCalendarStore::authorizationStatus() const
{
    const QFileInfo info(d->root);
    if (!info.exists())
        return AuthorizationStatus::NotDetermined;
    return info.isDir() && info.isReadable() && info.isWritable() ? AuthorizationStatus::FullAccess
                                                                   : AuthorizationStatus::Denied;
}

void IcsCalendarStore::requestFullAccess(std::function<void(bool, std::optional<QString>)> done)
{
    std::optional<QString> error;
    if (!QFileInfo::exists(d->root)) {
        const QString folder = d->root + u'/' + defaultCalendarFolder;
        if (!QDir().mkpath(folder)) {
            error = u"无法创建日历文件夹：%1"_s.arg(d->root);
        } else {
            QSaveFile name(folder + u"/displayname"_s);
            if (name.open(QIODevice::WriteOnly)) {
                name.write(defaultCalendarTitle.toUtf8());
                name.commit();
            }
        }
        d->watcher->addPath(d->root);
    }
    d->loaded = false;
    d->ensureLoaded();
    const bool granted = authorizationStatus() == AuthorizationStatus::FullAccess;
    QTimer::singleShot(0, this, [done = std::move(done), granted, error] {
        if (done)
            done(granted, error);
    });
}

QList<StoreCalendarRef> IcsCalendarStore::calendars() const
{
    d->ensureLoaded();
    QList<StoreCalendarRef> list;
    if (!d->accessible())
        return list;
    for (const auto &folder : d->folders)
        list.append(folder->info);
    return list;
}

StoreCalendarRef IcsCalendarStore::defaultCalendarForNewEvents() const
{
    for (const StoreCalendarRef &calendar : calendars()) {
        if (calendar->allowsContentModifications)
            return calendar;
    }
    return nullptr;
}

QList<EventRef> IcsCalendarStore::events(const QDateTime &from, const QDateTime &to) const
{
    d->ensureLoaded();
    QList<EventRef> out;
    if (!d->accessible() || !from.isValid() || !to.isValid() || to <= from)
        return out;
    for (const auto &folder : d->folders) {
        for (const auto &file : folder->files) {
            for (const Series &series : file->series)
                d->collect(*folder, *file, series, from, to, out);
        }
    }
    return out;
}

EventRef IcsCalendarStore::event(const QString &eventIdentifier) const
{
    d->ensureLoaded();
    const qsizetype slash = eventIdentifier.indexOf(u'/');
    if (slash < 0 || !d->accessible())
        return nullptr;
    const auto found = d->find(eventIdentifier.left(slash), eventIdentifier.mid(slash + 1));
    return found.series ? d->firstOccurrence(*found.folder, *found.file, *found.series) : nullptr;
}

QList<EventRef> IcsCalendarStore::calendarItems(const QString &externalIdentifier) const
{
    d->ensureLoaded();
    QList<EventRef> out;
    if (!d->accessible())
        return out;
    for (const auto &folder : d->folders) {
        for (const auto &file : folder->files) {
            if (const Series *series = file->findSeries(externalIdentifier)) {
                if (EventRef event = d->firstOccurrence(*folder, *file, *series))
                    out.append(event);
            }
        }
    }
    return out;
}

void IcsCalendarStore::save(const EventRef &event)
{
    d->ensureLoaded();
    if (!event)
        fail(CalendarStoreError::NotFound, u"没有要保存的会议"_s);
    if (!d->accessible())
        fail(CalendarStoreError::NoAccess, u"没有日历访问权限"_s);
    const EventFields current = event->fields();
    if (!current.calendar)
        fail(CalendarStoreError::NoCalendar, u"没有指定日历"_s);
    Folder *target = d->folder(current.calendar->id);
    if (!target)
        fail(CalendarStoreError::NoCalendar, u"找不到这个日历"_s);
    if (!target->info->allowsContentModifications)
        fail(CalendarStoreError::ReadOnlyCalendar, u"日历“%1”是只读的，不能修改"_s.arg(target->info->title));
    if (current.start.isValid() == false || current.end.isValid() == false)
        fail(CalendarStoreError::WriteFailed, u"会议缺少开始或结束时间"_s);

    EventOrigin origin = event->origin();
    if (event->isNew()) {
        origin.calendarId = target->id;
        origin.uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        ComponentPtr vcal(newCalendarComponent());
        icalcomponent *comp = icalcomponent_new_vevent();
        icalcomponent_add_component(vcal.get(), comp);
        icalcomponent_set_uid(comp, origin.uid.toUtf8().constData());
        icalcomponent_set_dtstamp(comp, utcNow());
        icalcomponent_add_property(comp, icalproperty_new_created(utcNow()));
        icalcomponent_set_sequence(comp, 0);
        writeFields(comp, vcal.get(), EventFields{}, current, Zone{Zone::Kind::Utc, nullptr, {}, {}}, true);
        const QString name = origin.uid + u".ics"_s;
        d->write(target->path + u'/' + name, vcal.get());
        d->reloadFile(*target, name);
        event->markSaved(origin);
        return;
    }

    const auto found = d->find(origin.calendarId, origin.uid);
    if (!found.series)
        fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
    if (!found.folder->info->allowsContentModifications)
        fail(CalendarStoreError::ReadOnlyCalendar, u"日历“%1”是只读的，不能修改"_s.arg(found.folder->info->title));
    const EventFields saved = event->savedFields();
    const QString name = found.file->name;
    ComponentPtr vcal(icalcomponent_new_clone(found.file->vcal));
    const Component *master = found.series->master >= 0 ? &found.file->components[found.series->master] : nullptr;
    const Zone zone = master ? master->zone
                             : found.file->components[found.series->overrides.value(0)].zone;

    if (target != found.folder) {
        if (origin.recurring)
            fail(CalendarStoreError::Unsupported, u"重复会议不能只把其中一次移到别的日历"_s);
        icalcomponent *comp = findComponent(vcal.get(), origin.uid, std::nullopt);
        if (!comp)
            fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
        writeFields(comp, vcal.get(), saved, current, zone, false);
        bumpRevision(comp);
        QString targetName = name;
        if (QFileInfo::exists(target->path + u'/' + targetName))
            targetName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".ics"_s;
        d->write(target->path + u'/' + targetName, vcal.get());
        d->reloadFile(*target, targetName);
        // The copy is safe on disk; now the event leaves its old calendar.
        ComponentPtr rest(icalcomponent_new_clone(found.file->vcal));
        for (icalcomponent *c : subcomponents(rest.get(), ICAL_VEVENT_COMPONENT)) {
            if (utf8(icalcomponent_get_uid(c)) == origin.uid) {
                icalcomponent_remove_component(rest.get(), c);
                icalcomponent_free(c);
            }
        }
        Folder *source = found.folder;
        if (subcomponents(rest.get(), ICAL_VEVENT_COMPONENT).isEmpty())
            d->removeFile(*source, name);
        else
            d->write(source->path + u'/' + name, rest.get());
        d->reloadFile(*source, name);
        origin.calendarId = target->id;
        event->markSaved(origin);
        return;
    }

    if (!origin.recurring) {
        icalcomponent *comp = findComponent(vcal.get(), origin.uid, std::nullopt);
        if (!comp)
            fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
        writeFields(comp, vcal.get(), saved, current, zone, false);
        bumpRevision(comp);
    } else {
        const QDateTime occurrence = origin.occurrenceDate.value_or(current.start);
        icalcomponent *comp = findComponent(vcal.get(), origin.uid, occurrence);
        bool forceTimes = false;
        if (!comp) {
            // The first change of one occurrence: an override that starts as
            // a copy of the series without its rules.
            icalcomponent *masterComp = findComponent(vcal.get(), origin.uid, std::nullopt);
            if (!masterComp || !master)
                fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
            comp = icalcomponent_new_clone(masterComp);
            for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_RECURRENCEID_PROPERTY})
                removeAll(comp, kind);
            icalproperty *rid;
            if (master->fields.isAllDay) {
                rid = icalproperty_new_recurrenceid(dateValue(occurrence.toLocalTime().date()));
            } else {
                rid = icalproperty_new_recurrenceid(wallTime(occurrence, zone));
                if (zone.named())
                    icalproperty_add_parameter(rid, icalparameter_new_tzid(zone.tzid.constData()));
            }
            icalcomponent_add_property(comp, rid);
            icalcomponent_add_component(vcal.get(), comp);
            forceTimes = true;
            origin.detached = true;
        }
        writeFields(comp, vcal.get(), master && forceTimes ? master->fields : saved, current, zone, forceTimes);
        bumpRevision(comp);
        origin.occurrenceDate = occurrence;
    }
    d->write(found.folder->path + u'/' + name, vcal.get());
    d->reloadFile(*found.folder, name);
    event->markSaved(origin);
}

void IcsCalendarStore::remove(const EventRef &event)
{
    d->ensureLoaded();
    if (!event || event->isNew())
        fail(CalendarStoreError::NotFound, u"这个会议还没有保存到日历"_s);
    if (!d->accessible())
        fail(CalendarStoreError::NoAccess, u"没有日历访问权限"_s);
    const EventOrigin &origin = event->origin();
    const auto found = d->find(origin.calendarId, origin.uid);
    if (!found.series)
        fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
    if (!found.folder->info->allowsContentModifications)
        fail(CalendarStoreError::ReadOnlyCalendar, u"日历“%1”是只读的，不能修改"_s.arg(found.folder->info->title));
    const QString name = found.file->name;
    Folder &folder = *found.folder;
    ComponentPtr vcal(icalcomponent_new_clone(found.file->vcal));
    const Component *master = found.series->master >= 0 ? &found.file->components[found.series->master] : nullptr;

    if (origin.recurring && origin.occurrenceDate) {
        if (icalcomponent *override = findComponent(vcal.get(), origin.uid, origin.occurrenceDate)) {
            icalcomponent_remove_component(vcal.get(), override);
            icalcomponent_free(override);
        }
        if (icalcomponent *masterComp = master ? findComponent(vcal.get(), origin.uid, std::nullopt) : nullptr) {
            addExdate(masterComp, *master, *origin.occurrenceDate);
            bumpRevision(masterComp);
        }
    } else {
        for (icalcomponent *c : subcomponents(vcal.get(), ICAL_VEVENT_COMPONENT)) {
            if (utf8(icalcomponent_get_uid(c)) == origin.uid) {
                icalcomponent_remove_component(vcal.get(), c);
                icalcomponent_free(c);
            }
        }
    }
    if (subcomponents(vcal.get(), ICAL_VEVENT_COMPONENT).isEmpty())
        d->removeFile(folder, name);
    else
        d->write(folder.path + u'/' + name, vcal.get());
    d->reloadFile(folder, name);
}

void IcsCalendarStore::reset()
{
    CalendarStore::reset();
    if (d->loaded)
        d->sync();
}

void IcsCalendarStore::rescan()
{
    if (!d->loaded) {
        d->ensureLoaded();
        if (d->loaded || d->ownWritePending) {
            d->ownWritePending = false;
            emit changed();
        }
        return;
    }
    const bool anything = d->sync() || d->ownWritePending;
    d->ownWritePending = false;
    if (anything)
        emit changed();
}

} // namespace vellora
