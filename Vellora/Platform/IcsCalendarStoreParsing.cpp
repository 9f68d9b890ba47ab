/*
 * Turns one calendar file into byte offsets, libical trees, plain event records and series grouped
 * by UID. parseFile drives the work: scan finds calendars and events in the raw text, libical
 * parses each stretch, parseComponent reads each VEVENT, and group sorts the results into masters
 * and overrides. Components keep raw pointers into trees held by the units, and series keep
 * indexes into the component list, so neither may outlive or be separated from its IcsFile.
 * Positions number the VEVENTs across all units, and made-up UIDs are built from them.
 */
#include "IcsCalendarStoreInternal.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vellora::ics {

namespace {

// ---- Where the calendars and events sit in the text ---------------------------

struct TextUnit {
    // Byte offsets into the file text: begin is the BEGIN:VCALENDAR line, closing the start of the
    // END:VCALENDAR line, and end lies just past that line's newline. An unclosed calendar has
    // closing and end at the end of the text.
    qsizetype begin = 0;
    qsizetype closing = 0;
    qsizetype end = 0;
    bool closed = false;
    // Half-open spans, one per VEVENT, from its BEGIN line up to and including the newline of its
    // END line.
    QList<std::pair<qsizetype, qsizetype>> ranges;
};

// The name after BEGIN: or END: on this line, upper-cased, or empty.
QByteArray marker(QByteArrayView line, QByteArrayView keyword)
{
    // The view is not zero-terminated at the line end, so the length is checked before comparing.
    // A line holding nothing beyond the keyword is no marker.
    if (line.size() <= keyword.size() || qstrnicmp(line.data(), keyword.data(), keyword.size()) != 0)
        return {};
    // Trimming also drops the carriage return that stays behind when a CRLF text is split at the
    // newline.
    return line.sliced(keyword.size()).toByteArray().trimmed().toUpper();
}

// Finds the top-level VCALENDAR objects (a file may hold a stream of them)
// and the VEVENTs directly inside each.
QList<TextUnit> scan(const QByteArray &text)
{
    QList<TextUnit> units;
    TextUnit current;
    bool inUnit = false;
    // Counts open components of every kind. A VEVENT directly in a calendar begins at depth 1, and
    // an alarm inside it at depth 2.
    int depth = 0;
    qsizetype eventStart = -1;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype newline = text.indexOf('\n', pos);
        const qsizetype lineEnd = newline < 0 ? text.size() : newline;
        // A last line without a newline moves straight to the end of the text, which ends the
        // loop.
        const qsizetype next = newline < 0 ? text.size() : newline + 1;
        const QByteArrayView line(text.constData() + pos, lineEnd - pos);
        if (const QByteArray begin = marker(line, "BEGIN:"); !begin.isEmpty()) {
            if (depth == 0 && begin == "VCALENDAR") {
                current = TextUnit{pos, pos, pos, false, {}};
                inUnit = true;
            } else if (depth == 1 && inUnit && begin == "VEVENT") {
                eventStart = pos;
            }
            // Raised only after the checks above, so they see the depth of the enclosing
            // component.
            ++depth;
        } else if (const QByteArray end = marker(line, "END:"); !end.isEmpty()) {
            // Held at zero, since a stray END before the first calendar would otherwise leave the
            // depth at -1 and the next BEGIN:VCALENDAR would not count as top-level.
            depth = std::max(0, depth - 1);
            if (depth == 1 && inUnit && end == "VEVENT" && eventStart >= 0) {
                current.ranges.append({eventStart, next});
                eventStart = -1;
            } else if (depth == 0 && inUnit && end == "VCALENDAR") {
                current.closing = pos;
                current.end = next;
                current.closed = true;
                units.append(current);
                inUnit = false;
            }
        }
        pos = next;
    }
    // A calendar with no end is still kept, but closed stays false, and parseFile then refuses to
    // call it exact.
    if (inUnit) {
        current.closing = current.end = text.size();
        units.append(current);
    }
    return units;
}

// The new calendar takes ownership of comp, so comp must not belong to another parent when it is
// passed in.
icalcomponent *wrapped(icalcomponent *comp)
{
    icalcomponent *vcal = icalcomponent_new_vcalendar();
    icalcomponent_add_component(vcal, comp);
    return vcal;
}

// Parses text that is not one well-formed VCALENDAR: a bare VEVENT, or
// calendars the scan could not find. Each result is written whole.
void addLooseUnits(IcsFile &file, const QByteArray &text)
{
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root)
        return;
    QList<icalcomponent *> calendars;
    // libical returns an XROOT holder when the text has several top-level components, and the
    // component itself when there is just one.
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *c : subcomponents(root, ICAL_ANY_COMPONENT)) {
            // Each child is detached first, because freeing the root below would free it too.
            icalcomponent_remove_component(root, c);
            calendars.append(icalcomponent_isa(c) == ICAL_VCALENDAR_COMPONENT ? c : wrapped(c));
        }
        icalcomponent_free(root);
    } else {
        calendars.append(icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT ? root : wrapped(root));
    }
    for (icalcomponent *vcal : calendars) {
        Unit unit;
        unit.vcal.reset(vcal);
        // Begin and end both lie at the end of the text, so the unit claims no bytes of the file.
        unit.begin = unit.closing = unit.end = text.size();
        unit.vevents = subcomponents(vcal, ICAL_VEVENT_COMPONENT);
        file.units.push_back(std::move(unit));
    }
}

// ---- Events ------------------------------------------------------------------

std::optional<Component> parseComponent(icalcomponent *comp, icalcomponent *vcal, const StoreCalendarRef &calendar)
{
    Component c;
    c.comp = comp;
    c.uid = utf8(icalcomponent_get_uid(comp));
    icaltimetype dtstart;
    // Without a usable DTSTART the event is dropped; everything below builds on the start.
    icalproperty *startProp = datedProperty(comp, ICAL_DTSTART_PROPERTY, vcal, dtstart);
    if (!startProp)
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
        // All-day lengths are counted in calendar days, not seconds, so a clock change cannot
        // shift the end. P1W2D adds 1 * 7 + 2 = 9 days.
        if (f.isAllDay)
            f.end = localMidnight(f.start.toLocalTime().date().addDays(d.weeks * 7 + d.days));
        else
            f.end = f.start.addSecs(icaldurationtype_as_int(d));
    } else {
        // With neither DTEND nor DURATION, an all-day event lasts one day and a timed one has no
        // length.
        f.end = f.isAllDay ? localMidnight(f.start.toLocalTime().date().addDays(1)) : f.start;
    }
    if (f.isAllDay) {
        const QDate startDate = f.start.toLocalTime().date();
        const QDate endDate = exclusiveEndDate(f.end, startDate);
        // The end date is exclusive: from 3 May to 5 May is two days, the 3rd and the 4th.
        c.durationDays = startDate.daysTo(endDate);
        f.end = localMidnight(endDate);
    } else {
        // An end before the start collapses to the start, so durationSecs is never negative.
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
        // The calendar is dereferenced here, so it must not be null for an event with attendees.
        attendee.isCurrentUser = calendar->userAddresses.contains(attendee.address.toLower());
        f.attendees.append(attendee);
    }

    c.sequence = std::max(0, icalcomponent_get_sequence(comp));
    if (icalproperty *stamp = icalcomponent_get_first_property(comp, ICAL_DTSTAMP_PROPERTY)) {
        const icaltimetype t = icalproperty_get_dtstamp(stamp);
        // A null DTSTAMP leaves the stamp invalid, and supersedes ranks that below any valid one.
        if (!icaltime_is_null_time(t))
            c.stamp = toInstant(t, Zone::utc());
    }

    icaltimetype rid;
    if (icalproperty *ridProp = datedProperty(comp, ICAL_RECURRENCEID_PROPERTY, vcal, rid)) {
        c.recurrenceId = toInstant(rid, zoneOf(ridProp, vcal, rid));
        // The day is taken as written, not converted to local time: 20240501T230000Z gives 1 May
        // even where the local clock already shows 2 May.
        c.recurrenceDay = QDate(rid.year, rid.month, rid.day);
        icalparameter *range = icalproperty_get_first_parameter(ridProp, ICAL_RANGE_PARAMETER);
        c.thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
    }

    const QList<icalproperty *> rules = properties(comp, ICAL_RRULE_PROPERTY);
    // Rules past the limit are dropped and cut records it; parseFile passes that flag on to the
    // whole file.
    c.rules = rules.mid(0, maxRulesPerEvent);
    c.cut = rules.size() > maxRulesPerEvent;
    c.hasRules = !rules.isEmpty();
    for (icalproperty *prop : properties(comp, ICAL_RDATE_PROPERTY)) {
        if (c.rdates.size() >= maxDatesPerEvent) {
            c.cut = true;
            break;
        }
        const icaldatetimeperiodtype value = icalproperty_get_rdate(prop);
        // An RDATE holds either a single time or a period, and libical leaves the unused one null.
        // The nullopt means the date brought no length of its own.
        if (!icaltime_is_null_time(value.time)) {
            c.rdates.append({toInstant(value.time, zoneOf(prop, vcal, value.time)), std::nullopt});
        } else if (!icaltime_is_null_time(value.period.start)) {
            // A period brings its own end, or its own length.
            const QDateTime start = toInstant(value.period.start, zoneOf(prop, vcal, value.period.start));
            // An explicit end wins over a duration. A period that ends before it starts gets
            // length zero below.
            qint64 length = icaltime_is_null_time(value.period.end)
                ? icaldurationtype_as_int(value.period.duration)
                : start.secsTo(toInstant(value.period.end, zoneOf(prop, vcal, value.period.end)));
            c.rdates.append({start, std::max<qint64>(0, length)});
        } else {
            continue;
        }
        // Reached only for a usable date, so an RDATE without any RRULE also marks the event as
        // repeating.
        c.hasRules = true;
    }
    for (icalproperty *prop : properties(comp, ICAL_EXDATE_PROPERTY)) {
        // Exclusions go into two sets: whole days as written, and exact instants in milliseconds.
        // For an all-day series, 20240501T000000 is stored as the day 1 May.
        const icaltimetype t = icalproperty_get_datetime_with_component(prop, vcal);
        if (icaltime_is_null_time(t))
            continue;
        // A whole day left out; servers also write the days of an all-day
        // series as date-times.
        if (t.is_date || f.isAllDay)
            c.exdateDays.insert(QDate(t.year, t.month, t.day));
        else
            c.exdates.insert(toInstant(t, zoneOf(prop, vcal, t)).toMSecsSinceEpoch());
    }
    return c;
}

// Of two copies of one event, servers keep the later revision.
bool supersedes(const Component &a, const Component &b)
{
    // The sequence decides first: revision 2 beats revision 1 even with an older stamp.
    if (a.sequence != b.sequence)
        return a.sequence > b.sequence;
    // Equal or missing stamps give false, so group keeps the copy that came first in the file.
    return a.stamp.isValid() && (!b.stamp.isValid() || a.stamp > b.stamp);
}

// Series appear in the order their UIDs are first met. An override may come before its master, so
// a series can start, and stay, with master at -1.
void group(IcsFile &file)
{
    QHash<QString, int> byUid;
    for (int index = 0; index < int(file.components.size()); ++index) {
        const Component &c = file.components[index];
        int s = byUid.value(c.uid, -1);
        if (s < 0) {
            s = int(file.series.size());
            byUid.insert(c.uid, s);
            file.series.append(Series{c.uid, -1, {}});
        }
        Series &series = file.series[s];
        if (!c.recurrenceId) {
            if (series.master < 0 || supersedes(c, file.components[series.master]))
                series.master = index;
            continue;
        }
        bool duplicate = false;
        // Taken by reference, so a later revision replaces the older index in place and the order
        // of overrides holds. Recurrence ids compare as instants, whatever zone each was written
        // in.
        for (int &other : series.overrides) {
            if (file.components[other].recurrenceId == c.recurrenceId) {
                duplicate = true;
                if (supersedes(c, file.components[other]))
                    other = index;
                break;
            }
        }
        if (!duplicate)
            series.overrides.append(index);
    }
}

} // namespace

// Positions count from 0 but the number shown counts from 1: position 0 in work.ics becomes
// work.ics#1.
QString madeUpUid(const QString &fileName, int position)
{
    return fileName + u'#' + QString::number(position + 1);
}

// Reverses madeUpUid for the given file name, and returns -1 for any UID that does not fit.
int madeUpPosition(const QString &uid, const QString &fileName)
{
    // The length check comes first; it guarantees at least one character after the hash and keeps
    // the index in range.
    if (uid.size() <= fileName.size() + 1 || !uid.startsWith(fileName) || uid[fileName.size()] != u'#')
        return -1;
    bool ok = false;
    const int number = QStringView(uid).sliced(fileName.size() + 1).toInt(&ok);
    return ok && number > 0 ? number - 1 : -1;
}

bool looksMadeUp(const QString &uid)
{
    // The last hash is used, since the file name may contain one itself. Only the part before it
    // is tested, not the number.
    const qsizetype hash = uid.lastIndexOf(u'#');
    return hash > 0 && uid.left(hash).endsWith(u".ics"_s, Qt::CaseInsensitive);
}

// Returns a pointer into the series list, good only while that list is left unchanged. Null means
// no such UID.
const Series *IcsFile::findSeries(const QString &uid) const
{
    for (const Series &s : series) {
        if (s.uid == uid)
            return &s;
    }
    return nullptr;
}

// Also null for a VEVENT that had no usable start: it used up a position but has no component.
const Series *IcsFile::seriesAt(int position) const
{
    for (const Component &c : components) {
        if (c.position == position)
            return findSeries(c.uid);
    }
    return nullptr;
}

std::unique_ptr<IcsFile> parseFile(const QString &path, const StoreCalendarRef &calendar)
{
    auto file = std::make_unique<IcsFile>();
    // Size and time are noted before the text is read, so a write in between leaves an old time
    // beside newer text, not the reverse.
    const QFileInfo info(path);
    file->name = info.fileName();
    file->size = info.size();
    file->modified = info.lastModified();
    QFile in(path);
    // A file that cannot be opened still gives an object with its name but no units; the result is
    // never null.
    if (!in.open(QIODevice::ReadOnly))
        return file;
    file->text = in.readAll();

    const QList<TextUnit> found = scan(file->text);
    for (const TextUnit &t : found) {
        const QByteArray part = file->text.mid(t.begin, t.end - t.begin);
        icalcomponent *vcal = icalparser_parse_string(part.constData());
        if (!vcal)
            continue;
        Unit unit;
        unit.begin = t.begin;
        unit.closing = t.closing;
        unit.end = t.end;
        const bool whole = icalcomponent_isa(vcal) == ICAL_VCALENDAR_COMPONENT;
        unit.vcal.reset(whole ? vcal : wrapped(vcal));
        unit.vevents = subcomponents(unit.vcal.get(), ICAL_VEVENT_COMPONENT);
        // Exact promises that ranges[i] is the source text of vevents[i]. If scan and libical
        // count different numbers of events, the indexes cannot be paired and the ranges are left
        // out.
        unit.exact = whole && t.closed && unit.vevents.size() == t.ranges.size();
        if (unit.exact)
            unit.ranges = t.ranges;
        file->units.push_back(std::move(unit));
    }
    // Tests what scan found, not what libical accepted, so a calendar that failed to parse above
    // is not tried again here.
    if (found.isEmpty())
        addLooseUnits(*file, file->text);

    int position = 0;
    for (int u = 0; u < int(file->units.size()); ++u) {
        icalcomponent *vcal = file->units[u].vcal.get();
        for (icalcomponent *comp : file->units[u].vevents) {
            // The position is used up even if the event is then dropped. With three events and no
            // DTSTART in the second, the others keep positions 0 and 2.
            const int here = position++;
            auto parsed = parseComponent(comp, vcal, calendar);
            if (!parsed)
                continue;
            parsed->unit = u;
            parsed->position = here;
            if (parsed->uid.isEmpty()) {
                // Stays the same between reads of the same file.
                parsed->uid = madeUpUid(file->name, here);
                parsed->uidMadeUp = true;
                // With no UID there is no series to override, so the event becomes the master of
                // its own.
                parsed->recurrenceId.reset();
                parsed->thisAndFuture = false;
            }
            file->cut |= parsed->cut;
            file->components.push_back(std::move(*parsed));
        }
    }
    // Must run last, as it needs the final UIDs and stores indexes into the finished component
    // list.
    group(*file);
    return file;
}

} // namespace vellora::ics
