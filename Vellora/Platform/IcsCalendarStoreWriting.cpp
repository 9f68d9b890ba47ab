/*
 * Turns saved, moved and removed events into calendar files, copying the untouched text of an
 * existing file where it can. IcsCalendarStore::save and remove look the event up, collect
 * replaced, dropped and added components in a FileEdit and pass it to writeEdit, which renders the
 * text, writes or deletes the file and reloads it. An edit names components of the loaded file by
 * pointer, so it is built and written before that reload. New and moved events reach their target
 * calendar as a file of their own.
 */
#include "IcsCalendarStoreInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vellora {

using namespace ics;

namespace ics {

namespace {

constexpr qsizetype maxLineOctets = 75;

// Splits one line into pieces of at most 75 octets, line ends not counted. A continuation's
// leading space takes one of them, so 200 ASCII octets come out as 75, 74 and 51 octets of
// content.
void appendFolded(QByteArray &out, QByteArrayView line)
{
    qsizetype room = maxLineOctets;
    while (line.size() > room) {
        // line is longer than room here, so line[cut] exists. cut stays at 1 or more, so the loop
        // ends even on bytes that are not valid UTF-8.
        qsizetype cut = room;
        // Back off to the start of a UTF-8 sequence.
        while (cut > 1 && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.first(cut);
        out += "\r\n ";
        line = line.sliced(cut);
        room = maxLineOctets - 1; // the space that marks a folded line counts
    }
    out += line;
    out += "\r\n";
}

} // namespace

QByteArray foldedText(icalcomponent *comp)
{
    // The _r variant hands over memory the caller must free, so the text is copied first.
    char *raw = icalcomponent_as_ical_string_r(comp);
    const QByteArray text(raw ? raw : "");
    free(raw);
    // The library folds by characters; unfold and fold again by octets.
    QByteArray out;
    out.reserve(text.size() + text.size() / 32);
    QByteArray line;
    // A line is complete only once the next piece starts without a space or tab, so it is written
    // then, and the last one after the loop. Blank lines are dropped.
    const auto flush = [&] {
        if (!line.isEmpty())
            appendFolded(out, line);
        line.clear();
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype newline = text.indexOf('\n', pos);
        if (newline < 0)
            newline = text.size();
        QByteArrayView piece(text.constData() + pos, newline - pos);
        if (piece.endsWith('\r'))
            piece.chop(1);
        if (!piece.isEmpty() && (piece[0] == ' ' || piece[0] == '\t'))
            line += piece.sliced(1);
        else {
            flush();
            line = piece.toByteArray();
        }
        pos = newline + 1;
    }
    flush();
    return out;
}

// Registers a component under the pointer of the one it stands for. owned keeps it alive as long
// as the edit, and the returned pointer lets the caller go on changing it until the edit is
// rendered.
icalcomponent *FileEdit::replace(const icalcomponent *original, ComponentPtr with)
{
    icalcomponent *comp = with.get();
    owned.push_back(std::move(with));
    replaced.insert(original, comp);
    return comp;
}

void FileEdit::add(int unit, ComponentPtr comp)
{
    // The bare pointer is taken before the move, which leaves comp empty.
    added[unit].append(comp.get());
    owned.push_back(std::move(comp));
}

namespace {

// Time zone definitions alone do not keep a file: kept counts what is left besides them, and
// render() reports the file as empty at zero.
bool counts(icalcomponent *comp)
{
    return icalcomponent_isa(comp) != ICAL_VTIMEZONE_COMPONENT;
}

// A unit whose text could not be followed: written whole from its parse.
QByteArray wholeUnit(const Unit &unit, int index, const FileEdit &edit, int &kept)
{
    ComponentPtr vcal(icalcomponent_new_clone(unit.vcal.get()));
    // The list is taken before anything is removed or added, so copies[k] matches unit.vevents[k]
    // by position.
    const QList<icalcomponent *> copies = subcomponents(vcal.get(), ICAL_VEVENT_COMPONENT);
    for (int k = 0; k < copies.size() && k < unit.vevents.size(); ++k) {
        const auto it = edit.replaced.constFind(unit.vevents[k]);
        if (it == edit.replaced.constEnd())
            continue;
        icalcomponent_remove_component(vcal.get(), copies[k]);
        icalcomponent_free(copies[k]);
        // A null entry means the event is dropped. Others go in as clones, because the edit owns
        // its components and vcal frees its own.
        if (*it)
            icalcomponent_add_component(vcal.get(), icalcomponent_new_clone(*it));
    }
    for (icalcomponent *comp : edit.added.value(index))
        icalcomponent_add_component(vcal.get(), icalcomponent_new_clone(comp));
    for (icalcomponent *comp : subcomponents(vcal.get(), ICAL_ANY_COMPONENT))
        kept += counts(comp);
    // libical records parse problems as X-LIC-ERROR properties, which must not land in the file.
    icalcomponent_strip_errors(vcal.get());
    return foldedText(vcal.get());
}

} // namespace

// Builds the new text from the old. copied marks how far the old text is used up: for a replaced
// event at 100 to 300, bytes up to 100 are copied, the new text follows, and copied jumps to 300,
// which leaves the old event out. This needs units and ranges in ascending order. empty may be
// null.
QByteArray render(const IcsFile &file, const FileEdit &edit, bool *empty)
{
    const QByteArray &text = file.text;
    QByteArray out;
    out.reserve(text.size() + 1024);
    qsizetype copied = 0;
    int kept = 0;
    const auto copyTo = [&](qsizetype pos) {
        if (pos > copied)
            out += QByteArrayView(text.constData() + copied, pos - copied);
        copied = std::max(copied, pos);
    };
    for (int u = 0; u < int(file.units.size()); ++u) {
        const Unit &unit = file.units[u];
        copyTo(unit.begin);
        if (!unit.exact) {
            out += wholeUnit(unit, u, edit, kept);
            copied = std::max(copied, unit.end);
            continue;
        }
        for (int k = 0; k < unit.vevents.size(); ++k) {
            // ranges runs parallel to vevents: entry k is the span of event k in the file's text.
            const auto [begin, end] = unit.ranges[k];
            copyTo(begin);
            const auto it = edit.replaced.constFind(unit.vevents[k]);
            if (it == edit.replaced.constEnd()) {
                copyTo(end);
                ++kept;
            } else {
                if (*it) {
                    icalcomponent_strip_errors(*it);
                    out += foldedText(*it);
                    ++kept;
                }
                copied = end;
            }
        }
        // Added events go in at unit.closing, after the existing ones and ahead of the remaining
        // text up to unit.end.
        copyTo(unit.closing);
        for (icalcomponent *comp : edit.added.value(u)) {
            out += foldedText(comp);
            ++kept;
        }
        // Tasks, journals and the like were copied with the text and keep the file alive; events
        // were already counted above.
        for (icalcomponent *comp : subcomponents(unit.vcal.get(), ICAL_ANY_COMPONENT))
            kept += counts(comp) && icalcomponent_isa(comp) != ICAL_VEVENT_COMPONENT;
        copyTo(unit.end);
    }
    copyTo(text.size());
    if (empty)
        *empty = kept == 0;
    return out;
}

namespace {

void writeTimes(icalcomponent *comp, const EventFields &fields, const Zone &zone)
{
    // iCalendar allows DTEND or DURATION in an event, not both. An end is written below, so a
    // duration has to go.
    removeAll(comp, ICAL_DURATION_PROPERTY);
    if (fields.isAllDay) {
        const QDate startDate = fields.start.toLocalTime().date();
        setDate(comp, ICAL_DTSTART_PROPERTY, startDate);
        setDate(comp, ICAL_DTEND_PROPERTY, exclusiveEndDate(fields.end, startDate));
        return;
    }
    setDateTime(comp, ICAL_DTSTART_PROPERTY, fields.start, zone);
    // An end before the start is raised to the start, giving an event of no length.
    setDateTime(comp, ICAL_DTEND_PROPERTY, std::max(fields.end, fields.start), zone);
}

// Writes what differs between the saved and the current fields; attendees are
// not ours to change.
void writeFields(icalcomponent *comp, icalcomponent *vcal, const EventFields &saved, const EventFields &current,
                 const Zone &zone, bool forceTimes)
{
    // A property whose field did not change is not written at all, so the parameters it carries
    // survive.
    if (current.title != saved.title)
        setTextProperty(comp, ICAL_SUMMARY_PROPERTY, current.title);
    if (current.location != saved.location)
        setTextProperty(comp, ICAL_LOCATION_PROPERTY, current.location);
    if (current.notes != saved.notes)
        setTextProperty(comp, ICAL_DESCRIPTION_PROPERTY, current.notes);
    if (current.url != saved.url)
        setTextProperty(comp, ICAL_URL_PROPERTY,
                        current.url ? std::optional<QString>(current.url->toString(QUrl::FullyEncoded)) : std::nullopt);
    // Start, end and the all-day flag go together, since switching between dates and date-times
    // changes the form of both properties.
    if (forceTimes || current.start != saved.start || current.end != saved.end || current.isAllDay != saved.isAllDay) {
        // A timed event that was all-day has no zone of its own to keep.
        const Zone frame = saved.isAllDay && !current.isAllDay ? Zone::utc() : zone;
        writeTimes(comp, current, frame);
    }
    if (current.alarms != saved.alarms)
        writeAlarms(comp, vcal, current.alarms, current.title);
    // A new title reaches the alarms through this call even when the alarm list did not change.
    if (current.title != saved.title)
        retitleAlarms(comp, saved.title, current.title);
}

// Makes the series skip one occurrence. To match, the exclusion takes the form of the series'
// start: a date for an all-day series, otherwise the wall time in its zone. 08:00 UTC in January
// becomes 09:00 with TZID Europe/Berlin.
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

// Tells whether override o stands for this occurrence, by day in an all-day series and by instant
// otherwise. For a timed series o must have a recurrenceId, as it is dereferenced unchecked.
bool matchesOccurrence(const Component &master, const Component &o, const QDateTime &occurrence)
{
    // All-day series from servers often name their moved days as date-times.
    if (master.fields.isAllDay)
        return o.recurrenceDay == occurrence.toLocalTime().date();
    return *o.recurrenceId == occurrence;
}

QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A UID is outside input: it names the file only when it is plainly a name.
QString fileNameFor(const QString &uid, const QString &folderPath)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9][A-Za-z0-9@._+-]{0,150}$"_s);
    if (plain.match(uid).hasMatch() && !QFileInfo::exists(folderPath + u'/' + uid + u".ics"_s))
        return uid + u".ics"_s;
    return newUid() + u".ics"_s;
}

// A copy to change; an event read without a UID gets its own on the way.
ComponentPtr editable(const Component &c, const QString &uid)
{
    // Changes go to a clone, so the loaded component stays as it was if the write fails.
    ComponentPtr copy(icalcomponent_new_clone(c.comp));
    if (c.uidMadeUp)
        icalcomponent_set_uid(copy.get(), uid.toUtf8().constData());
    return copy;
}

// The calendar objects a moved event needs around it: the calendar's own
// properties and zones, without the other events of its file.
ComponentPtr calendarFor(const Unit &unit, ComponentPtr event)
{
    ComponentPtr vcal(icalcomponent_new_clone(unit.vcal.get()));
    // The loop runs over a list taken beforehand, so removing and freeing components does not
    // disturb it.
    for (icalcomponent *comp : subcomponents(vcal.get(), ICAL_ANY_COMPONENT)) {
        if (icalcomponent_isa(comp) != ICAL_VTIMEZONE_COMPONENT) {
            icalcomponent_remove_component(vcal.get(), comp);
            icalcomponent_free(comp);
        }
    }
    // release() passes ownership to vcal, which frees the event along with itself.
    icalcomponent_add_component(vcal.get(), event.release());
    icalcomponent_strip_errors(vcal.get());
    return vcal;
}

} // namespace

} // namespace ics

void IcsCalendarStore::Data::write(const QString &path, const QByteArray &bytes)
{
    // Unbuffered, so a full disk fails the write instead of committing a
    // cut-off calendar file.
    QSaveFile out(path);
    // QSaveFile fills a temporary file and replaces the old one only in commit(), so a failed
    // write leaves the earlier file in place.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(bytes) != bytes.size()
        || !out.commit())
        fail(CalendarStoreError::WriteFailed, u"无法写入日历文件：%1"_s.arg(out.errorString()));
}

void IcsCalendarStore::Data::removeFile(Folder &folder, const QString &name)
{
    const QString path = folder.path + u'/' + name;
    // A file that is already gone counts as removed.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        fail(CalendarStoreError::WriteFailed, u"无法删除日历文件"_s);
}

// Puts an edit on disk, then refreshes the folder from it. An edit that leaves nothing besides
// time zones deletes the file. name is a copy, so the reload does not depend on file staying
// alive.
void IcsCalendarStore::Data::writeEdit(Folder &folder, const IcsFile &file, const FileEdit &edit)
{
    bool empty = false;
    const QByteArray bytes = render(file, edit, &empty);
    const QString name = file.name;
    if (empty)
        removeFile(folder, name);
    else
        write(folder.path + u'/' + name, bytes);
    reloadFile(folder, name);
}

// Looks the event up afresh for a change. fail() must not return: the callers dereference file and
// series without a check of their own.
IcsCalendarStore::Data::Found IcsCalendarStore::Data::findWritable(const EventOrigin &origin) const
{
    const Found found = find(origin.calendarId, origin.uid);
    if (!found.series)
        fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
    if (!found.folder->info->allowsContentModifications)
        fail(CalendarStoreError::ReadOnlyCalendar, u"日历“%1”是只读的，不能修改"_s.arg(found.folder->info->title));
    return found;
}

// Keeps the UID a new event asks for unless it is empty, looks made up or is already used in one
// of the folders.
QString IcsCalendarStore::Data::freeUid(const QString &wanted) const
{
    if (wanted.isEmpty() || looksMadeUp(wanted))
        return newUid();
    for (const auto &f : folders) {
        for (const auto &file : f->files) {
            if (file->findSeries(wanted))
                return newUid();
        }
    }
    return wanted;
}

// Writes a new event as its own file, an event whose calendar changed as a copy there followed by
// removal here, and any other as an edit of its file. origin is a working copy: the event gets it
// through markSaved() only after write and reload, so an earlier failure leaves the event's own
// origin unchanged.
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
        origin.uid = d->freeUid(origin.wantedUid);
        origin.wantedUid.clear();
        ComponentPtr vcal(newCalendarComponent());
        icalcomponent *comp = icalcomponent_new_vevent();
        icalcomponent_add_component(vcal.get(), comp);
        icalcomponent_set_uid(comp, origin.uid.toUtf8().constData());
        icalcomponent_set_dtstamp(comp, utcNow());
        icalcomponent_add_property(comp, icalproperty_new_created(utcNow()));
        icalcomponent_set_sequence(comp, 0);
        // Blank fields as the baseline make whatever is filled in count as changed. Times are
        // forced, in UTC, as there is no earlier zone to keep.
        writeFields(comp, vcal.get(), EventFields{}, current, Zone::utc(), true);
        const QString name = fileNameFor(origin.uid, target->path);
        d->write(target->path + u'/' + name, foldedText(vcal.get()));
        d->reloadFile(*target, name);
        event->markSaved(origin);
        return;
    }

    const auto found = d->findWritable(origin);
    const IcsFile &file = *found.file;
    const Series &series = *found.series;
    // The baseline for writeFields(): fields not changed since then keep whatever the file holds
    // now.
    const EventFields saved = event->savedFields();
    const Component *master = series.master >= 0 ? &file.components[series.master] : nullptr;
    // A file may hold changed occurrences without their series; the first of them then supplies
    // zone, unit and UID.
    const Component &main = master ? *master : file.components[series.overrides.value(0)];
    const Zone zone = main.zone;
    icalcomponent *vcal = file.units[main.unit].vcal.get();
    // A made-up UID is not in the file, so this write gives the event a real one. The string is a
    // copy, still usable after the reload, which file and series may not outlive.
    const QString uid = main.uidMadeUp ? newUid() : series.uid;
    FileEdit edit;

    if (target != found.folder) {
        if (origin.recurring)
            fail(CalendarStoreError::Unsupported, u"重复会议不能只把其中一次移到别的日历"_s);
        ComponentPtr comp = editable(main, uid);
        writeFields(comp.get(), vcal, saved, current, zone, false);
        bumpRevision(comp.get());
        const ComponentPtr moved = calendarFor(file.units[main.unit], std::move(comp));
        // The file keeps its name across calendars: "abc.ics" is reduced to "abc" and gets its
        // extension back, unless that name is taken in the target.
        const QString targetName = fileNameFor(QFileInfo(file.name).completeBaseName(), target->path);
        // Written before the old entry goes: a failure in between leaves the event in both
        // calendars rather than in neither.
        d->write(target->path + u'/' + targetName, foldedText(moved.get()));
        d->reloadFile(*target, targetName);
        // The copy is safe on disk; now the event leaves its old calendar.
        for (const Component &c : file.components) {
            // With a made-up UID just the one component is dropped, by address; a real UID takes
            // out every component of the file that carries it.
            if (main.uidMadeUp ? &c == &main : c.uid == series.uid)
                edit.remove(c.comp);
        }
        d->writeEdit(*found.folder, file, edit);
        origin.calendarId = target->id;
        origin.uid = uid;
        event->markSaved(origin);
        return;
    }

    if (!origin.recurring) {
        icalcomponent *comp = edit.replace(main.comp, editable(main, uid));
        writeFields(comp, vcal, saved, current, zone, false);
        bumpRevision(comp);
    } else {
        const QDateTime occurrence = origin.occurrenceDate.value_or(current.start);
        const Component *changed = nullptr;
        // There is no early exit, so of several overrides for the same occurrence the last one
        // listed is changed.
        for (int index : series.overrides) {
            if (master ? matchesOccurrence(*master, file.components[index], occurrence)
                       : *file.components[index].recurrenceId == occurrence)
                changed = &file.components[index];
        }
        if (changed) {
            icalcomponent *comp = edit.replace(changed->comp, editable(*changed, uid));
            writeFields(comp, file.units[changed->unit].vcal.get(), saved, current, zone, false);
            bumpRevision(comp);
        } else {
            // The first change of one occurrence: an override that starts as
            // a copy of the series without its rules.
            if (!master)
                fail(CalendarStoreError::NotFound, u"这个会议已经不在日历里了"_s);
            // An override belongs to its series by UID, so a series that had none gets the same
            // new one in this edit.
            if (master->uidMadeUp)
                edit.replace(master->comp, editable(*master, uid));
            ComponentPtr comp = editable(*master, uid);
            for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_RECURRENCEID_PROPERTY})
                removeAll(comp.get(), kind);
            icalproperty *rid;
            // RECURRENCE-ID takes the form of the series' start, like the exclusion in
            // addExdate().
            if (master->fields.isAllDay) {
                rid = icalproperty_new_recurrenceid(dateValue(occurrence.toLocalTime().date()));
            } else {
                rid = icalproperty_new_recurrenceid(wallTime(occurrence, zone));
                if (zone.named())
                    icalproperty_add_parameter(rid, icalparameter_new_tzid(zone.tzid.constData()));
            }
            icalcomponent_add_property(comp.get(), rid);
            // The baseline is master->fields, not saved, because comp is a copy of the master:
            // whatever differs from the series must be written, even if this save did not change
            // it.
            writeFields(comp.get(), vcal, master->fields, current, zone, true);
            bumpRevision(comp.get());
            edit.add(master->unit, std::move(comp));
            origin.detached = true;
        }
        // The original time stays the key: an occurrence of 8 June 10:00 moved to 9 June 14:00 is
        // still looked up under 8 June at the next save.
        origin.occurrenceDate = occurrence;
    }
    d->writeEdit(*found.folder, file, edit);
    origin.uid = uid;
    event->markSaved(origin);
}

// Removes one occurrence if the event is recurring and names its date, otherwise the event as a
// whole, with its overrides.
void IcsCalendarStore::remove(const EventRef &event)
{
    d->ensureLoaded();
    if (!event || event->isNew())
        fail(CalendarStoreError::NotFound, u"这个会议还没有保存到日历"_s);
    if (!d->accessible())
        fail(CalendarStoreError::NoAccess, u"没有日历访问权限"_s);
    const EventOrigin &origin = event->origin();
    const auto found = d->findWritable(origin);
    const IcsFile &file = *found.file;
    const Series &series = *found.series;
    const Component *master = series.master >= 0 ? &file.components[series.master] : nullptr;
    FileEdit edit;

    if (origin.recurring && origin.occurrenceDate) {
        // Every copy of this occurrence's change goes, and the series skips it.
        for (const Component &c : file.components) {
            // The recurrenceId test leaves the master out and guards the dereference in the
            // comparisons.
            if (c.uid == series.uid && c.recurrenceId
                && (master ? matchesOccurrence(*master, c, *origin.occurrenceDate)
                           : *c.recurrenceId == *origin.occurrenceDate))
                edit.remove(c.comp);
        }
        // Dropping the override alone would bring the occurrence back at its regular time, since
        // the rule still yields it. Without a master there is no rule to hold back.
        if (master) {
            icalcomponent *comp = edit.replace(master->comp, editable(*master, master->uidMadeUp ? newUid() : series.uid));
            addExdate(comp, *master, *origin.occurrenceDate);
            bumpRevision(comp);
        }
    } else {
        const Component &main = master ? *master : file.components[series.overrides.value(0)];
        for (const Component &c : file.components) {
            if (main.uidMadeUp ? &c == &main : c.uid == series.uid)
                edit.remove(c.comp);
        }
    }
    d->writeEdit(*found.folder, file, edit);
}

} // namespace vellora
