/*
 * Expands parsed event series into the concrete occurrences that touch a time window.
 * occurrences() walks the loaded folders and calls collect() for each series; collect() asks
 * starts() for the original start times, drops excluded and overridden ones, applies changes that
 * cover later occurrences, and lets handle() build each event. Rules that are a bare fixed step
 * are computed arithmetically, while the others go through libical's iterator, moved close to the
 * window where the rule permits. Caps travel down as `cap` and come back as `cut` flags, which
 * occurrences() turns into the store's list of cut calendars.
 */
#include "IcsCalendarStoreInternal.h"

#include <QDebug>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

using namespace ics;

namespace {

struct Start {
    QDateTime start;
    std::optional<qint64> length; // of a period; otherwise the event's own
    // Derived from start, which has to stay declared before it: members are initialised in order,
    // so {s, std::nullopt} fills start first and then this.
    qint64 ms = start.toMSecsSinceEpoch(); // compared far more often than read
};

// The window is half open, as are events. For 10:00 to 11:00, an event from 9:00 to 10:00 is out
// and so is one starting at 11:00, but an event without length at exactly 10:00 is in, which the
// second half of the last condition takes care of.
bool overlaps(const QDateTime &start, const QDateTime &end, const QDateTime &from, const QDateTime &to)
{
    if (start >= to)
        return false;
    return end > from || (start == end && start >= from);
}

// True when the rule has no BYxxx part, so that each step gives exactly one instance.
bool hasNoParts(const icalrecurrencetype &r)
{
    for (const short *part : {r.by_second, r.by_minute, r.by_hour, r.by_day, r.by_month_day, r.by_year_day,
                              r.by_week_no, r.by_month, r.by_set_pos}) {
        // libical ends each of these arrays with this marker, so a marker in the first place means
        // the part is absent.
        if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return false;
    }
    return true;
}

// The nominal spacing of a rule's steps, for estimates only.
qint64 roughStepSecs(const icalrecurrencetype &r)
{
    // An interval below 1 counts as 1, which keeps the callers' step from being zero or negative
    // for a known frequency.
    const qint64 interval = std::max<qint64>(1, r.interval);
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE: return interval;
    case ICAL_MINUTELY_RECURRENCE: return 60 * interval;
    case ICAL_HOURLY_RECURRENCE: return 3600 * interval;
    case ICAL_DAILY_RECURRENCE: return 86400 * interval;
    case ICAL_WEEKLY_RECURRENCE: return 7 * 86400 * interval;
    case ICAL_MONTHLY_RECURRENCE: return 28 * 86400 * interval;
    case ICAL_YEARLY_RECURRENCE: return 365 * 86400 * interval;
    // Callers take 0 to mean that the rule cannot be stepped or estimated, and check for it before
    // dividing.
    default: return 0;
    }
}

// None leaves the rule and its start untouched, Done means the start was moved ahead, and
// Exhausted means the count runs out before the window.
enum class Jump { None, Done, Exhausted };

// Rules that step by seconds up to weeks repeat the same pattern every
// INTERVAL steps of wall-clock time, so their start can move ahead by whole
// steps to just before the window instead of walking there from a DTSTART
// years back. A count only allows this for a rule that is nothing but its
// step, whose instances are exactly DTSTART plus whole steps.
Jump jumpAhead(icalrecurrencetype &rule, icaltimetype &dtstart, const Zone &zone, const QDateTime &earliest)
{
    // libical orders its frequencies from secondly to yearly, so this comparison rules out months
    // and years, whose steps differ in length.
    if (rule.freq > ICAL_WEEKLY_RECURRENCE || (rule.count > 0 && !hasNoParts(rule)))
        return Jump::None;
    // A date has no time of day that steps of seconds, minutes or hours could move.
    if (dtstart.is_date && rule.freq < ICAL_DAILY_RECURRENCE)
        return Jump::None;
    const qint64 step = roughStepSecs(rule);
    const icaltimetype target = dtstart.is_date ? dateValue(earliest.toLocalTime().date()) : wallTime(earliest, zone);
    // Both as wall-clock readings; an hour spare for a daylight saving
    // change in between.
    const qint64 margin = zone.kind == Zone::Kind::Utc ? 0 : 3600;
    // One step is held back so that the new start lies before the window. A daily UTC rule from 1
    // January 9:00, with the window at 11 January 9:00, is 10 days behind; less one step that
    // makes 9, so the start moves to 10 January. In other zones the spare hour makes it 8 steps,
    // to 9 January.
    const qint64 ahead = qint64(icaltime_as_timet(target)) - qint64(icaltime_as_timet(dtstart)) - margin - step;
    if (step <= 0 || ahead <= 0)
        return Jump::None;
    const qint64 steps = ahead / step;
    if (rule.count > 0 && steps >= rule.count)
        return Jump::Exhausted;
    const qint64 secs = steps * step;
    // Days and seconds are passed separately because the parameters are ints, and seconds alone
    // would overflow after about 68 years. Adjusting the wall-clock value keeps a 9:00 start at
    // 9:00 across daylight saving changes.
    icaltime_adjust(&dtstart, int(secs / 86400), 0, 0, int(secs % 86400));
    if (rule.count > 0)
        rule.count -= int(steps);
    return Jump::Done;
}

// A rule that is nothing but a fixed step (seconds up to weeks, with a count
// or an end at most) gives DTSTART plus whole steps of wall-clock time: such
// rules are stepped here, from just before the window, without the
// library's much costlier iterator.
bool isPlainStep(const icalrecurrencetype &rule, const icaltimetype &dtstart)
{
    // WEEKLY with BYDAY=MO,WE fails here, since it gives two instances per step. Steps shorter
    // than a day on a date-only start are left to the library as well.
    return rule.freq <= ICAL_WEEKLY_RECURRENCE && hasNoParts(rule)
        && !(dtstart.is_date && rule.freq < ICAL_DAILY_RECURRENCE);
}

// Appends to the list that starts() shares among all rules of the series, so `cap` bounds the
// series and not this rule alone.
void stepPlainRule(const icalrecurrencetype &rule, const Component &m, const QDateTime &earliest,
                   const QDateTime &to, int cap, QList<Start> &list, bool &cut)
{
    const qint64 step = roughStepSecs(rule);
    if (step <= 0)
        return;
    icaltimetype t = m.dtstart;
    const icaltimetype target = t.is_date ? dateValue(earliest.toLocalTime().date()) : wallTime(earliest, m.zone);
    const qint64 margin = m.zone.kind == Zone::Kind::Utc ? 0 : 3600;
    const qint64 ahead = qint64(icaltime_as_timet(target)) - qint64(icaltime_as_timet(t)) - margin - step;
    // k is the index of an instance counted from DTSTART, so it can be compared with COUNT even
    // after a jump. It stays at 0 when the rule begins near or after the window.
    qint64 k = std::max<qint64>(0, ahead / step);
    // COUNT=5 has the indices 0 to 4; from 5 on, everything the rule gives lies before the window.
    if (rule.count > 0 && k >= rule.count)
        return;
    const qint64 jump = k * step;
    icaltime_adjust(&t, int(jump / 86400), 0, 0, int(jump % 86400));
    const bool hasUntil = !icaltime_is_null_time(rule.until);
    // An UNTIL in UTC is compared as an instant after conversion, any other as a wall-clock
    // reading before it.
    const bool untilUtc = hasUntil && icaltime_is_utc(rule.until);
    const QDateTime untilInstant = untilUtc ? toInstant(rule.until, Zone::utc()) : QDateTime();
    const int days = int(step / 86400);
    const int secs = int(step % 86400);
    for (int n = 0;; ++n, ++k) {
        if (rule.count > 0 && k >= rule.count)
            break;
        // n counts from the jump and not from DTSTART, so a rule's age does not use up its steps.
        if (n >= maxStepsPerRule) {
            cut = true;
            break;
        }
        if (hasUntil && !untilUtc) {
            // A date-only UNTIL includes its whole day: with UNTIL=20240310 an instance on 10
            // March at 23:00 is kept and one on 11 March ends the rule.
            const bool past = rule.until.is_date
                ? QDate(t.year, t.month, t.day) > QDate(rule.until.year, rule.until.month, rule.until.day)
                : icaltime_as_timet(t) > icaltime_as_timet(rule.until);
            if (past)
                break;
        }
        const QDateTime s = toInstant(t, m.zone);
        if (s >= to || (untilUtc && s > untilInstant))
            break;
        // starts() has already dealt with DTSTART; adding it again would use up a place under the
        // cap.
        if (s >= earliest && s != m.fields.start) {
            list.append({s, std::nullopt});
            // Reaching the cap counts as cut at once, without looking whether the rule has more to
            // give.
            if (list.size() >= cap) {
                cut = true;
                break;
            }
        }
        icaltime_adjust(&t, days, 0, 0, secs);
    }
}

// The instances of a master from `earliest` up to `to`, without exclusions.
// Sets `cut` when a cap stopped the expansion.
QList<Start> starts(const Component &m, const QDateTime &earliest, const QDateTime &to, int cap, bool &cut)
{
    QList<Start> list;
    const auto inWindow = [&](const QDateTime &s) { return s >= earliest && s < to; };
    // DTSTART is an instance in its own right, even when no rule would produce it.
    if (inWindow(m.fields.start))
        list.append({m.fields.start, std::nullopt});
    for (icalproperty *prop : m.rules) {
        // Each rule works on its own copies of the rule and of DTSTART, so a jump made for one
        // does not displace the next.
        icalrecurrencetype rule = icalproperty_get_rrule(prop);
        icaltimetype dtstart = m.dtstart;
        if (isPlainStep(rule, dtstart)) {
            stepPlainRule(rule, m, earliest, to, cap, list, cut);
            if (list.size() >= cap)
                break;
            continue;
        }
        const Jump jump = jumpAhead(rule, dtstart, m.zone, earliest);
        if (jump == Jump::Exhausted)
            continue;
        icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
        // A rule the library does not accept is skipped; DTSTART, the other rules and the extra
        // dates still count.
        if (!it)
            continue;
        // Months and years: the library can start the iterator at the
        // window, for rules without a count.
        const qint64 step = roughStepSecs(rule);
        // Only starts more than 1000 steps back are worth this: for a monthly rule, at 28 days a
        // step, that is about 77 years. Nearer ones are walked from DTSTART.
        if (jump == Jump::None && rule.count == 0 && step > 0 && m.fields.start.secsTo(earliest) / step > 1000) {
            icaltimetype from = m.fields.isAllDay ? dateValue(earliest.toLocalTime().date()) : wallTime(earliest, m.zone);
            if (!from.is_date && m.zone.kind != Zone::Kind::Utc)
                from.zone = nullptr;
            // If the library refuses the new start, a fresh iterator walks from DTSTART again,
            // within the step limit below.
            if (!icalrecur_iterator_set_start(it, from)) {
                icalrecur_iterator_free(it);
                it = icalrecur_iterator_new(rule, dtstart);
                if (!it)
                    continue;
            }
        }
        for (int steps = 0;; ++steps) {
            // Instances before the window use up steps too, so an endless rule that never reaches
            // it still stops here.
            if (steps >= maxStepsPerRule) {
                cut = true;
                break;
            }
            const icaltimetype t = icalrecur_iterator_next(it);
            // A null time is how the iterator says that COUNT or UNTIL has ended the rule.
            if (icaltime_is_null_time(t))
                break;
            const QDateTime s = toInstant(t, m.zone);
            if (s >= to)
                break;
            if (s < earliest || s == m.fields.start)
                continue;
            list.append({s, std::nullopt});
            if (list.size() >= cap) {
                cut = true;
                break;
            }
        }
        // All ways out of the loop above lead here, so the iterator is freed once; a return inside
        // the loop would leak it.
        icalrecur_iterator_free(it);
        if (list.size() >= cap)
            break;
    }
    for (const ExtraDate &extra : m.rdates) {
        if (!inWindow(extra.start))
            continue;
        if (list.size() >= cap) {
            cut = true;
            break;
        }
        // The length of an all-day series is counted in days and comes from the component, so a
        // period's seconds are not passed on.
        list.append({extra.start, m.fields.isAllDay ? std::nullopt : extra.lengthSecs});
    }
    // An instance named twice counts once; a period's own length wins. One
    // rule alone already gives its instances in order.
    const auto earlier = [](const Start &a, const Start &b) {
        // Among equal starts, one with its own length sorts first, because std::unique keeps the
        // first of a run. DTSTART at 9:00 and a two-hour period at 9:00 thus leave the period,
        // with 7200 seconds.
        return a.ms < b.ms || (a.ms == b.ms && a.length && !b.length);
    };
    if (!std::is_sorted(list.begin(), list.end(), earlier))
        std::stable_sort(list.begin(), list.end(), earlier);
    list.erase(std::unique(list.begin(), list.end(), [](const Start &a, const Start &b) { return a.ms == b.ms; }),
               list.end());
    return list;
}

} // namespace

// Builds one event. With `start` the component is a pattern moved to that time; without it, its
// own times stand. Passing both `from` and `to` turns on the window check, which returns null for
// a miss, so callers that pass them have to test the result.
EventRef IcsCalendarStore::Data::handle(const Component &c, const Series &series, const IcsFile &file,
                                        const QString &calendarId, const std::optional<QDateTime> &start,
                                        const std::optional<qint64> &length,
                                        const std::optional<QDateTime> &occurrence, bool detached,
                                        const QDateTime *from, const QDateTime *to) const
{
    EventOrigin origin;
    origin.calendarId = calendarId;
    origin.uid = series.uid;
    const Component *master = series.master >= 0 ? &file.components[series.master] : nullptr;
    // Overrides whose master is absent still belong to a recurring event.
    origin.recurring = master ? master->hasRules : !series.overrides.isEmpty();
    origin.detached = detached;
    if (origin.recurring) {
        // An override is named by the occurrence it replaces and not by its new time. In an
        // all-day series that is the day as written, at local midnight.
        if (detached && c.recurrenceId)
            origin.occurrenceDate = master && master->fields.isAllDay ? localMidnight(c.recurrenceDay) : c.recurrenceId;
        else
            origin.occurrenceDate = occurrence;
    }
    EventFields fields = c.fields;
    if (start) {
        fields.start = *start;
        // An all-day end is found by calendar days, so a day of 23 or 25 hours still ends at
        // midnight: a start on 30 March with durationDays 2 ends as 1 April begins.
        fields.end = c.fields.isAllDay ? localMidnight(start->toLocalTime().date().addDays(c.durationDays))
                                       : start->addSecs(length.value_or(c.durationSecs));
    }
    if (from && to && !overlaps(fields.start, fields.end, *from, *to))
        return nullptr;
    return q->makeEvent(std::move(origin), std::move(fields));
}

bool IcsCalendarStore::Data::collect(const Folder &folder, const IcsFile &file, const Series &series,
                                     const QDateTime &from, const QDateTime &to, QList<EventRef> &out, int cap,
                                     bool keepWhenCut) const
{
    const Component *master = series.master >= 0 ? &file.components[series.master] : nullptr;
    // A single event takes no part in the caps and is complete either way.
    if (master && !master->hasRules) {
        if (overlaps(master->fields.start, master->fields.end, from, to))
            out.append(handle(*master, series, file, folder.id, std::nullopt, std::nullopt, std::nullopt, false));
        return true;
    }
    bool capped = false;
    const bool allDay = master && master->fields.isAllDay;
    QList<EventRef> found;
    QSet<qint64> overridden;
    QSet<QDate> overriddenDays;
    // Changes to an occurrence and every later one, latest last.
    QList<const Component *> ranges;
    // The original slot is recorded even when the override itself misses the window. Otherwise a
    // meeting moved from Monday to Friday would still show up in a query for Monday. Each override
    // must have a recurrenceId, which is dereferenced here.
    for (int index : series.overrides) {
        const Component &o = file.components[index];
        if (allDay)
            overriddenDays.insert(o.recurrenceDay);
        else
            overridden.insert(o.recurrenceId->toMSecsSinceEpoch());
        if (overlaps(o.fields.start, o.fields.end, from, to))
            found.append(handle(o, series, file, folder.id, std::nullopt, std::nullopt, std::nullopt, true));
        if (o.thisAndFuture && master)
            ranges.append(&o);
    }
    if (master) {
        // Strictly before, because the occurrence that a change is attached to is itself an
        // override and was added above.
        const auto before = [allDay](const Component *range, const QDateTime &s) {
            return allDay ? range->recurrenceDay < s.toLocalTime().date() : *range->recurrenceId < s;
        };
        std::sort(ranges.begin(), ranges.end(), [](const Component *a, const Component *b) {
            return *a->recurrenceId < *b->recurrenceId;
        });
        // How far an occurrence may lie from its original start, and how
        // long it may be, decide which original starts can reach the window.
        qint64 shift = 0;
        // Counted in days for all-day series and in seconds otherwise, like every value compared
        // with it below.
        qint64 longest = allDay ? master->durationDays : master->durationSecs;
        for (const Component *r : ranges) {
            shift = std::max(shift, std::abs(r->recurrenceId->secsTo(r->fields.start)));
            longest = std::max(longest, allDay ? r->durationDays : r->durationSecs);
        }
        if (!allDay) {
            for (const ExtraDate &extra : master->rdates)
                longest = std::max(longest, extra.lengthSecs.value_or(0));
        }
        // With a longest length of 2 hours, a shift of 1 hour and a window from 10:00 to 12:00,
        // original starts from 7:00 up to 13:00 are considered. What this lets in too much,
        // handle() drops again.
        const QDateTime earliest = (allDay ? from.addDays(-(longest + 1)) : from.addSecs(-longest)).addSecs(-shift);
        // No room is left when earlier series have used up the query's cap; the series is then cut
        // without being expanded, but its overrides are kept if `keepWhenCut` is set.
        capped = cap <= 0;
        const QList<Start> list = capped ? QList<Start>() : starts(*master, earliest, to.addSecs(shift), cap, capped);
        // `out` is still untouched here, so occurrences() can collect the same series again later
        // without duplicates.
        if (capped && !keepWhenCut)
            return false;
        for (const Start &s : list) {
            // The local day costs a zone conversion; only all-day series and
            // whole-day exclusions need it.
            const QDate day = allDay || !master->exdateDays.isEmpty() ? s.start.toLocalTime().date() : QDate();
            // All-day series match by local day. Timed ones match by instant, and also by day for
            // exclusions written as plain dates.
            if (allDay ? overriddenDays.contains(day) || master->exdateDays.contains(day)
                       : overridden.contains(s.start.toMSecsSinceEpoch())
                             || master->exdates.contains(s.start.toMSecsSinceEpoch())
                             || master->exdateDays.contains(day))
                continue;
            const Component *source = master;
            // The ranges are sorted by original start, so walking backwards finds the latest
            // change that applies to this occurrence.
            for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
                if (before(*it, s.start)) {
                    source = *it;
                    break;
                }
            }
            QDateTime start = s.start;
            std::optional<qint64> length = s.length;
            // The change's own offset and length apply to each later occurrence: one that moved
            // 10:00 to 11:30 moves the rest by 90 minutes. All-day series shift by whole days.
            if (source != master) {
                length.reset();
                if (allDay)
                    start = localMidnight(day.addDays(source->recurrenceDay.daysTo(source->fields.start.toLocalTime().date())));
                else
                    start = s.start.addSecs(source->recurrenceId->secsTo(source->fields.start));
            }
            // s.start is passed as the occurrence date, so the event stays tied to its original
            // slot even when it is shown at another time.
            if (EventRef event = handle(*source, series, file, folder.id, start, length, s.start, false, &from, &to))
                found.append(std::move(event));
        }
    }
    // Occurrences come in order; only moved ones need sorting in.
    if (!series.overrides.isEmpty())
        std::stable_sort(found.begin(), found.end(),
                         [](const EventRef &a, const EventRef &b) { return a->startDate() < b->startDate(); });
    out.append(found);
    return !capped;
}

// Gives the event that stands for a series when no window is asked for. If the occurrence at
// DTSTART was changed, its override is returned instead of the master.
EventRef IcsCalendarStore::Data::firstOccurrence(const Folder &folder, const IcsFile &file, const Series &series) const
{
    if (series.master >= 0) {
        const Component &m = file.components[series.master];
        for (int index : series.overrides) {
            const Component &o = file.components[index];
            if (m.fields.isAllDay ? o.recurrenceDay == m.fields.start.toLocalTime().date()
                                  : *o.recurrenceId == m.fields.start)
                return handle(o, series, file, folder.id, std::nullopt, std::nullopt, std::nullopt, true);
        }
        return handle(m, series, file, folder.id, std::nullopt, std::nullopt, m.fields.start, false);
    }
    // Without a master the first override in the list stands in; a series with neither gives null.
    if (!series.overrides.isEmpty())
        return handle(file.components[series.overrides.first()], series, file, folder.id, std::nullopt, std::nullopt,
                      std::nullopt, true);
    return nullptr;
}

QList<EventRef> IcsCalendarStore::Data::occurrences(const QDateTime &from, const QDateTime &to) const
{
    QList<EventRef> out;
    int recurring = 0;
    for (const auto &folder : folders) {
        for (const auto &file : folder->files) {
            // Series without a master count as recurring here, just as in handle().
            for (const Series &series : file->series)
                recurring += series.master < 0 || file->components[series.master].hasRules;
        }
    }
    // First every series gets an equal share of half the query's cap; those
    // that want more share what is left, in the store's order. A calendar
    // full of runaway rules thus cannot crowd out anyone's weekly meeting.
    const int share = std::clamp(maxOccurrencesPerQuery / 2 / std::max(1, recurring), 1, maxOccurrencesPerEvent);
    // Plain pointers into `folders`, valid only as long as nothing syncs or reloads files before
    // the second pass is over.
    struct Later {
        const Folder *folder;
        const IcsFile *file;
        const Series *series;
    };
    QList<Later> later;
    QSet<QString> cutCalendars;
    for (const auto &folder : folders) {
        for (const auto &file : folder->files) {
            for (const Series &series : file->series) {
                // With 100 recurring series the share is 50000 / 2 / 100 = 250. One series alone
                // is held to 10000, and with 30000 of them the quotient 0 is raised to 1. A series
                // that reaches its share adds nothing yet and waits for the second pass.
                if (!collect(*folder, *file, series, from, to, out, share, false))
                    later.append({folder.get(), file.get(), &series});
                // Rules or dates left out when the file was read.
                if (series.master >= 0 && file->components[series.master].cut)
                    cutCalendars.insert(folder->id);
            }
        }
    }
    for (const Later &l : later) {
        // Single events are not capped, so this can drop to zero or below, which collect() treats
        // as cut.
        const int cap = std::min<qsizetype>(maxOccurrencesPerEvent, maxOccurrencesPerQuery - out.size());
        if (!collect(*l.folder, *l.file, *l.series, from, to, out, cap, true))
            cutCalendars.insert(l.folder->id);
    }

    // Replaced by each query, so it describes the latest one only. Sorting gives the set's
    // arbitrary order a stable form.
    cut = QStringList(cutCalendars.begin(), cutCalendars.end());
    cut.sort();
    for (const QString &id : std::as_const(cut)) {
        // A calendar is logged once, until sync() finds a change or reloadFile() runs and clears
        // the set.
        if (reportedCut.contains(id))
            continue;
        reportedCut.insert(id);
        const Folder *f = folder(id);
        qWarning().noquote() << IcsCalendarStore::cutMessage(f ? f->info->title : id);
    }
    return out;
}

} // namespace vellora
