/*
 * Reads and writes the single properties and alarms of libical components. Readers turn them into
 * Qt values and use an empty optional or a null pointer for what is absent; writers change the
 * tree in place. Properties and subcomponents found here stay owned by their parent. libical keeps
 * its iteration state inside the component, so lists are copied out before anything is added or
 * removed.
 */
#include "IcsCalendarStoreInternal.h"

#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace vellora::ics {

namespace {

const char *const productId = "-//Vellora//Vellora Calendar//ZH";

// Reuses the first property of this kind, or adds one that has no value until the caller sets it.
// VALUE and TZID described the old value and would misstate the new one; other parameters stay.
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

// The text of the alarms written here: DISPLAY alarms must carry a
// description, and other calendars show it when the alarm goes off.
QString alarmText(const std::optional<QString> &title)
{
    // Missing and empty titles give the same fallback. retitleAlarms depends on this to recognise
    // text that was written for an untitled event.
    return title && !title->isEmpty() ? *title : u"会议"_s;
}

icalcomponent *newAlarm(const EventAlarm &alarm, const std::optional<QString> &title)
{
    // The caller owns the result until it adds it to an event.
    icalcomponent *valarm = icalcomponent_new_valarm();
    icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(valarm, icalproperty_new_description(alarmText(title).toUtf8().constData()));
    icaltriggertype trigger{};
    if (alarm.absoluteDate) {
        // The iCalendar standard wants absolute triggers in UTC, so no TZID is needed.
        trigger.time = wallTime(*alarm.absoluteDate, Zone::utc());
        trigger.duration = icaldurationtype_null_duration();
        icalproperty *prop = icalproperty_new_trigger(trigger);
        // A trigger is read as a duration by default, so a date-time has to be declared.
        icalproperty_add_parameter(prop, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(valarm, prop);
    } else {
        trigger.time = icaltime_null_time();
        // The offset is in seconds and negative before the event: -900 becomes -PT15M.
        trigger.duration = icaldurationtype_from_int(int(alarm.relativeOffset));
        icalproperty *prop = icalproperty_new_trigger(trigger);
        // Relation to the start is the default, so only the end is spelled out.
        if (alarm.related == EventAlarm::Related::End)
            icalproperty_add_parameter(prop, icalparameter_new_related(ICAL_RELATED_END));
        icalcomponent_add_property(valarm, prop);
    }
    return valarm;
}

} // namespace

void setDate(icalcomponent *comp, icalproperty_kind kind, const QDate &date)
{
    icalproperty_set_value(replaceProperty(comp, kind), icalvalue_new_date(dateValue(date)));
}

void setDateTime(icalcomponent *comp, icalproperty_kind kind, const QDateTime &instant, const Zone &zone)
{
    icalproperty *prop = replaceProperty(comp, kind);
    icalproperty_set_value(prop, icalvalue_new_datetime(wallTime(instant, zone)));
    // A zone without a name gets no TZID. The old one is already gone through replaceProperty, so
    // two can't pile up.
    if (zone.named())
        icalproperty_add_parameter(prop, icalparameter_new_tzid(zone.tzid.constData()));
}

void removeAll(icalcomponent *comp, icalproperty_kind kind)
{
    // Asks for the first property again each round, since the one just found is freed. Removing
    // hands over ownership, which is why the free is needed.
    while (icalproperty *prop = icalcomponent_get_first_property(comp, kind)) {
        icalcomponent_remove_property(comp, prop);
        icalproperty_free(prop);
    }
}

// Lists direct children only. Callers may detach entries while walking the list, which would upset
// libical's own iterator.
QList<icalcomponent *> subcomponents(icalcomponent *parent, icalcomponent_kind kind)
{
    QList<icalcomponent *> list;
    for (icalcomponent *c = icalcomponent_get_first_component(parent, kind); c;
         c = icalcomponent_get_next_component(parent, kind))
        list.append(c);
    return list;
}

// A copied list for the same reason as subcomponents; the pointers go stale once a property is
// freed.
QList<icalproperty *> properties(icalcomponent *comp, icalproperty_kind kind)
{
    QList<icalproperty *> list;
    for (icalproperty *p = icalcomponent_get_first_property(comp, kind); p;
         p = icalcomponent_get_next_property(comp, kind))
        list.append(p);
    return list;
}

// Returns null for a missing property and for one whose time is null, so value may be used only
// when the result is not null. The calendar is passed along so that a TZID can be looked up in its
// time zones.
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

std::optional<QString> textProperty(icalcomponent *comp, icalproperty_kind kind)
{
    icalproperty *prop = icalcomponent_get_first_property(comp, kind);
    if (!prop)
        return std::nullopt;
    const icalvalue *value = icalproperty_get_value(prop);
    // An empty string says the property is there without a value; nullopt says it is not there at
    // all.
    if (!value)
        return QString();
    // Text values come back unescaped; other kinds, such as a URI, are taken in their written
    // form.
    const char *text = icalvalue_isa(value) == ICAL_TEXT_VALUE ? icalvalue_get_text(value)
                                                               : icalproperty_get_value_as_string(prop);
    return utf8(text);
}

void setTextProperty(icalcomponent *comp, icalproperty_kind kind, const std::optional<QString> &text)
{
    // Every old copy goes first, along with its parameters. A nullopt text thus deletes the
    // property, while an empty string writes an empty one.
    removeAll(comp, kind);
    if (!text)
        return;
    const QByteArray bytes = text->toUtf8();
    icalproperty *prop = icalproperty_new(kind);
    // A URL has to be a URI value, because text values escape commas, semicolons and backslashes.
    icalproperty_set_value(prop, kind == ICAL_URL_PROPERTY ? icalvalue_new_uri(bytes.constData())
                                                           : icalvalue_new_text(bytes.constData()));
    icalcomponent_add_property(comp, prop);
}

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
    // Covers participation values outside the list, such as private extensions.
    default: return EventAttendee::Status::Unknown;
    }
}

QString plainAddress(QString address)
{
    address = halvero::Text::trimmingWhitespaceAndNewlines(address);
    // The scheme is matched in any case, and 7 is the length of mailto: with its colon. The case
    // of the address itself is kept.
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
    // A set time means an absolute alarm; otherwise the trigger is an offset in seconds, so -PT15M
    // gives -900.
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
        // An alarm without a TRIGGER is left out of the list, so the result can be shorter than
        // the number of VALARMs.
        if (auto alarm = alarmOf(valarm, vcal))
            alarms.append(*alarm);
    }
    return alarms;
}

// Alarms that stay keep their own VALARM, with whatever else it carries.
void writeAlarms(icalcomponent *comp, icalcomponent *vcal, const QList<EventAlarm> &alarms,
                 const std::optional<QString> &title)
{
    QList<icalcomponent *> old = subcomponents(comp, ICAL_VALARM_COMPONENT);
    // All old alarms are detached first, so the event ends up with them in the order of the new
    // list.
    for (icalcomponent *valarm : old)
        icalcomponent_remove_component(comp, valarm);
    // Runs parallel to old, index by index, and keeps an empty entry for an alarm that could not
    // be read.
    QList<std::optional<EventAlarm>> oldAlarms;
    for (icalcomponent *valarm : old)
        oldAlarms.append(alarmOf(valarm, vcal));
    for (const EventAlarm &alarm : alarms) {
        icalcomponent *reused = nullptr;
        for (int i = 0; i < old.size(); ++i) {
            // Each old alarm is used at most once. With old offsets -900 and -3600 and wanted
            // -3600 and -300, the second is reused, -300 is built new and -900 is freed below.
            if (old[i] && oldAlarms[i] == alarm) {
                reused = old[i];
                old[i] = nullptr;
                break;
            }
        }
        icalcomponent_add_component(comp, reused ? reused : newAlarm(alarm, title));
    }
    // What is left belongs to no tree any more, so nothing else would free it.
    for (icalcomponent *valarm : old) {
        if (valarm)
            icalcomponent_free(valarm);
    }
}

void retitleAlarms(icalcomponent *comp, const std::optional<QString> &oldTitle, const std::optional<QString> &newTitle)
{
    const QString before = alarmText(oldTitle);
    const QByteArray after = alarmText(newTitle).toUtf8();
    for (icalcomponent *valarm : subcomponents(comp, ICAL_VALARM_COMPONENT)) {
        icalproperty *description = icalcomponent_get_first_property(valarm, ICAL_DESCRIPTION_PROPERTY);
        // Only a description equal to the old alarm text is changed; wording of its own is kept.
        if (description && QString::fromUtf8(icalproperty_get_description(description)) == before)
            icalproperty_set_description(description, after.constData());
    }
}

void bumpRevision(icalcomponent *comp)
{
    // A negative sequence restarts at 1, otherwise it rises by one: -3 gives 1, 4 gives 5. The
    // higher number lets this copy win in supersedes.
    icalcomponent_set_sequence(comp, icalcomponent_get_sequence(comp) < 0 ? 1 : icalcomponent_get_sequence(comp) + 1);
    icalcomponent_set_dtstamp(comp, utcNow());
}

// The caller owns the result. VERSION and PRODID are both required in a calendar object by the
// standard.
icalcomponent *newCalendarComponent()
{
    icalcomponent *vcal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(vcal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(vcal, icalproperty_new_prodid(productId));
    return vcal;
}

// Always throws, so callers need no return statement after it.
[[noreturn]] void fail(CalendarStoreError::Code code, const QString &message)
{
    throw CalendarStoreError::store(code, message);
}

} // namespace vellora::ics
