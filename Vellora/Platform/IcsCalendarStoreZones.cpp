/*
 * Converts between iCalendar time values and QDateTime instants. zoneOf() decides which zone a
 * property's value is in, toInstant() uses that Zone to get a UTC instant, and wallTime() goes the
 * other way for writing. The zone's kind selects who does the arithmetic: libical for zones
 * defined in the file or built in, Qt for names resolved here. Resolved names are kept in an
 * unlocked cache.
 */
#include "IcsCalendarStoreInternal.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace vellora::ics {

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

namespace {

QTimeZone ianaZone(const QByteArray &id)
{
    // The name ends up in a path below the zone database; never let it climb out.
    if (id.isEmpty() || id.contains("..") || id.startsWith('/'))
        return {};
    const QTimeZone zone(id);
    return zone.isValid() ? zone : QTimeZone();
}

// Maps a Windows name to an IANA one, such as "W. Europe Standard Time" to "Europe/Berlin". A name
// ICU does not know leaves iana empty and gives an invalid zone.
QTimeZone windowsZone(const QByteArray &id)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString iana;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(id.constData()), nullptr, iana, status);
    if (U_FAILURE(status) || iana.isBogus() || iana.isEmpty())
        return {};
    std::string name;
    iana.toUTF8String(name);
    return ianaZone(QByteArray::fromStdString(name));
}

QTimeZone resolve(const QByteArray &tzid)
{
    if (QTimeZone zone = ianaZone(tzid); zone.isValid())
        return zone;
    // Some writers put their own prefix before the name:
    // "/mozilla.org/20050126_1/Europe/Berlin".
    for (qsizetype slash = tzid.indexOf('/'); slash >= 0; slash = tzid.indexOf('/', slash + 1)) {
        // The longest remainder is tried first, so "Europe/Berlin" comes before a bare "Berlin".
        if (QTimeZone zone = ianaZone(tzid.mid(slash + 1)); zone.isValid())
            return zone;
    }
    return windowsZone(tzid);
}

} // namespace

QTimeZone namedZone(const QByteArray &tzid)
{
    // Files name the same few zones over and over; the store lives on the
    // main thread only.
    static QHash<QByteArray, QTimeZone> cache;
    auto it = cache.constFind(tzid);
    if (it == cache.constEnd()) {
        if (cache.size() > 512)
            cache.clear();
        // Unknown names are stored too, as invalid zones, so the search is not repeated for them.
        it = cache.insert(tzid, resolve(tzid));
    }
    return *it;
}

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
    // The file's own definition comes first, since it states the rules its writer used, even where
    // Qt knows the same name.
    if (icaltimezone *ical = vcal ? icalcomponent_get_timezone(vcal, tzid) : nullptr) {
        zone.kind = Zone::Kind::Ical;
        zone.ical = ical;
        return zone;
    }
    if (const QTimeZone qt = namedZone(zone.tzid); qt.isValid()) {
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

QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
}

QDateTime toInstant(const icaltimetype &t, const Zone &zone)
{
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return localMidnight(date);
    // A leap second, 60, becomes 59, as QTime takes nothing above that.
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    switch (zone.kind) {
    case Zone::Kind::Utc:
        return QDateTime(date, time, Qt::UTC);
    case Zone::Kind::Ical: {
        icaltimetype wall = t;
        // Leaves zone.ical as the only zone in the conversion.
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

// The inverse of toInstant() for timed values: 08:00 UTC on 15 January in Europe/Berlin gives
// 09:00. Fractions of a second are dropped.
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
    // Only UTC is marked in the value itself; for a named zone the caller adds a TZID parameter.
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
    return wallTime(QDateTime::currentDateTimeUtc(), Zone::utc());
}

// Gives the first day not covered, which is what DTEND means for all-day events. With a start on 3
// May, ends of 4 May 23:59 and 5 May 00:00 both give 5 May. An end of 3 May 00:00 is raised to 4
// May, so at least one day is covered.
QDate exclusiveEndDate(const QDateTime &end, const QDate &startDate)
{
    const QDateTime local = end.toLocalTime();
    QDate date = local.date();
    if (local.time() != QTime(0, 0))
        date = date.addDays(1);
    return date > startDate ? date : startDate.addDays(1);
}

} // namespace vellora::ics
