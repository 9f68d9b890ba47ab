/*
 * Combines, tests and prints the value types that carry a spoken calendar command. merging and
 * fillingGaps differ in who wins a field that both sides set: the argument in merging, the object
 * itself in fillingGaps. Both change a copy and leave their two inputs as they were. Absence is an
 * empty optional, or unspecified for the reminder, so zero and the empty string count as said. The
 * debug operators nest, from CommandIntent down to DaySpec and TimeSpec, and each restores the
 * stream settings it changed.
 */
#include "command/CommandIntent.h"

namespace halvero {

namespace {

// Tests presence, not content: an empty string in other replaces a title already held, while an
// absent other can never clear a field.
template <typename T>
void takeIfPresent(std::optional<T> &field, const std::optional<T> &other)
{
    if (other)
        field = other;
}

template <typename T>
void fillIfAbsent(std::optional<T> &field, const std::optional<T> &other)
{
    if (!field)
        field = other;
}

// Writes its own leading space, so callers set nospace first. An absent value leaves out the name
// as well.
template <typename T>
void printOptional(QDebug &d, const char *name, const std::optional<T> &value)
{
    if (value)
        d << " " << name << "=" << *value;
}

} // namespace

// Noon gives false, just as the two morning periods do, so a caller that must treat noon apart has
// to test for it.
bool isPM(DayPeriod period)
{
    return period == DayPeriod::afternoon || period == DayPeriod::evening;
}

QString rawValue(DayPeriod period)
{
    switch (period) {
    case DayPeriod::earlyMorning: return QStringLiteral("earlyMorning");
    case DayPeriod::morning: return QStringLiteral("morning");
    case DayPeriod::noon: return QStringLiteral("noon");
    case DayPeriod::afternoon: return QStringLiteral("afternoon");
    case DayPeriod::evening: return QStringLiteral("evening");
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer;
    // the result is a null string.
    return QString();
}

std::optional<DayPeriod> dayPeriodFromRawValue(const QString &raw)
{
    // Inverts rawValue by trying each period, so the two share one spelling. A new enumerator must
    // join this list too, or its text is not read back. The comparison is exact: "Morning" gives
    // nullopt.
    for (DayPeriod p : {DayPeriod::earlyMorning, DayPeriod::morning, DayPeriod::noon, DayPeriod::afternoon,
                        DayPeriod::evening}) {
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

// Fields are not reconciled with one another: a draft ending at 10:00 merged with one that gives
// 30 minutes keeps both.
MeetingDraft MeetingDraft::merging(const MeetingDraft &other) const
{
    MeetingDraft out = *this;
    takeIfPresent(out.title, other.title);
    takeIfPresent(out.day, other.day);
    takeIfPresent(out.time, other.time);
    takeIfPresent(out.endTime, other.endTime);
    takeIfPresent(out.durationMinutes, other.durationMinutes);
    // none() is a statement too: it replaces a reminder of 10 minutes, while unspecified leaves
    // the 10 standing.
    if (!other.alarm.isUnspecified())
        out.alarm = other.alarm;
    takeIfPresent(out.calendarHint, other.calendarHint);
    takeIfPresent(out.location, other.location);
    takeIfPresent(out.notes, other.notes);
    return out;
}

MeetingDraft MeetingDraft::fillingGaps(const MeetingDraft &other) const
{
    MeetingDraft out = *this;
    fillIfAbsent(out.day, other.day);
    fillIfAbsent(out.time, other.time);
    fillIfAbsent(out.endTime, other.endTime);
    fillIfAbsent(out.durationMinutes, other.durationMinutes);
    // Our own none() blocks the other side's minutes, as it is an answer and not a gap.
    if (out.alarm.isUnspecified())
        out.alarm = other.alarm;
    fillIfAbsent(out.calendarHint, other.calendarHint);
    fillIfAbsent(out.location, other.location);
    return out;
}

bool MeetingDraft::isEmpty() const
{
    return !title && !day && !time && !durationMinutes && alarm.isUnspecified() && !calendarHint && !location;
}

MeetingRef MeetingRef::fillingGaps(const MeetingRef &other) const
{
    MeetingRef out = *this;
    fillIfAbsent(out.title, other.title);
    fillIfAbsent(out.day, other.day);
    fillIfAbsent(out.time, other.time);
    fillIfAbsent(out.period, other.period);
    // A plain flag has no absent state, so either side can set it and neither can clear it.
    out.isLast = isLast || other.isLast;
    return out;
}

// A reference with only isLast set is empty here; a caller that cares about the flag must read it
// as well.
bool MeetingRef::isEmpty() const
{
    return !title && !day && !time && !period;
}

// A clock time from other does not remove a shift already held: both stay in the result for
// whoever applies the change.
MeetingChange MeetingChange::merging(const MeetingChange &other) const
{
    MeetingChange out = *this;
    takeIfPresent(out.title, other.title);
    takeIfPresent(out.day, other.day);
    takeIfPresent(out.time, other.time);
    takeIfPresent(out.endTime, other.endTime);
    takeIfPresent(out.durationMinutes, other.durationMinutes);
    takeIfPresent(out.shiftMinutes, other.shiftMinutes);
    takeIfPresent(out.durationDelta, other.durationDelta);
    takeIfPresent(out.location, other.location);
    if (!other.alarm.isUnspecified())
        out.alarm = other.alarm;
    return out;
}

// Fills the title too, unlike the method of the same name in MeetingDraft.
MeetingChange MeetingChange::fillingGaps(const MeetingChange &other) const
{
    MeetingChange out = *this;
    fillIfAbsent(out.title, other.title);
    fillIfAbsent(out.day, other.day);
    fillIfAbsent(out.time, other.time);
    fillIfAbsent(out.endTime, other.endTime);
    fillIfAbsent(out.durationMinutes, other.durationMinutes);
    fillIfAbsent(out.shiftMinutes, other.shiftMinutes);
    fillIfAbsent(out.durationDelta, other.durationDelta);
    fillIfAbsent(out.location, other.location);
    if (out.alarm.isUnspecified())
        out.alarm = other.alarm;
    return out;
}

// An end time alone makes a change non-empty, which it does not do for a draft.
bool MeetingChange::isEmpty() const
{
    return !title && !day && !time && !endTime && !durationMinutes && !shiftMinutes && !durationDelta &&
           !location && alarm.isUnspecified();
}

// Tests presence, so a shift of 0 minutes still counts. A change of only title, location or
// reminder is non-empty yet gives false here.
bool MeetingChange::touchesTime() const
{
    return day || time || endTime || durationMinutes || shiftMinutes || durationDelta;
}

QDebug operator<<(QDebug debug, const DaySpec &day)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (auto r = std::get_if<DaySpec::Relative>(&day.value)) {
        debug << "relative(" << r->days << ")";
    } else if (auto w = std::get_if<DaySpec::Weekday>(&day.value)) {
        debug << "weekday(" << w->weekday << ", offset: ";
        // A missing offset and 0 mean different days, so the missing one must stay visible as nil.
        if (w->weekOffset)
            debug << *w->weekOffset;
        else
            debug << "nil";
        debug << ")";
    } else if (auto a = std::get_if<DaySpec::Absolute>(&day.value)) {
        // Numbers are not padded: 5 March without a year prints as absolute(nil-3-5).
        debug << "absolute(" << (a->year ? QString::number(*a->year) : QStringLiteral("nil")) << "-"
              << (a->month ? QString::number(*a->month) : QStringLiteral("nil")) << "-" << a->day << ")";
    }
    return debug;
}

QDebug operator<<(QDebug debug, DayPeriod period)
{
    QDebugStateSaver saver(debug);
    // noquote stays on the shared stream until the saver undoes it, so strings printed afterwards
    // keep their quotes.
    debug.noquote() << rawValue(period);
    return debug;
}

QDebug operator<<(QDebug debug, const TimeSpec &time)
{
    QDebugStateSaver saver(debug);
    // The field width holds for all later output, so it goes back to 0 before the suffix. Only the
    // minute is padded: hour 9, minute 5 prints as 9:05.
    debug.nospace() << time.hour << ":" << qSetFieldWidth(2) << qSetPadChar(QLatin1Char('0')) << time.minute
                    << qSetFieldWidth(0) << (time.periodInferred ? " (inferred)" : "");
    return debug;
}

QDebug operator<<(QDebug debug, const AlarmSpec &alarm)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    // The condition asks whether minutes exist, so a reminder at the start prints as
    // minutesBefore(0) and does not fall through.
    if (auto m = alarm.minutes())
        debug << "minutesBefore(" << *m << ")";
    else if (alarm.isNone())
        debug << "none";
    else
        debug << "unspecified";
    return debug;
}

QDebug operator<<(QDebug debug, const QueryRange &range)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (auto d = std::get_if<QueryRange::Day>(&range.value))
        debug << "day(" << d->day << ")";
    else if (std::holds_alternative<QueryRange::ThisWeek>(range.value))
        debug << "thisWeek";
    else if (std::holds_alternative<QueryRange::NextWeek>(range.value))
        debug << "nextWeek";
    else
        debug << "upcoming";
    return debug;
}

QDebug operator<<(QDebug debug, const MeetingDraft &d)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MeetingDraft(";
    printOptional(debug, "title", d.title);
    printOptional(debug, "day", d.day);
    printOptional(debug, "time", d.time);
    printOptional(debug, "endTime", d.endTime);
    printOptional(debug, "duration", d.durationMinutes);
    // Printed even when nothing was said, so an empty draft reads MeetingDraft( alarm=unspecified
    // ).
    debug << " alarm=" << d.alarm;
    printOptional(debug, "calendar", d.calendarHint);
    printOptional(debug, "location", d.location);
    printOptional(debug, "notes", d.notes);
    debug << " )";
    return debug;
}

QDebug operator<<(QDebug debug, const MeetingRef &r)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MeetingRef(";
    printOptional(debug, "title", r.title);
    printOptional(debug, "day", r.day);
    printOptional(debug, "time", r.time);
    printOptional(debug, "period", r.period);
    debug << " isLast=" << r.isLast << " )";
    return debug;
}

QDebug operator<<(QDebug debug, const MeetingChange &c)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MeetingChange(";
    printOptional(debug, "title", c.title);
    printOptional(debug, "day", c.day);
    printOptional(debug, "time", c.time);
    printOptional(debug, "endTime", c.endTime);
    printOptional(debug, "duration", c.durationMinutes);
    printOptional(debug, "shift", c.shiftMinutes);
    printOptional(debug, "delta", c.durationDelta);
    printOptional(debug, "location", c.location);
    debug << " alarm=" << c.alarm << " )";
    return debug;
}

// Tries one kind after another; an intent that is none of the four prints as unknown. A question
// about tomorrow reads queryMeetings(day(relative(1))).
QDebug operator<<(QDebug debug, const CommandIntent &intent)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (auto c = intent.as<CommandIntent::CreateMeeting>())
        debug << "createMeeting(" << c->draft << ")";
    else if (auto q = intent.as<CommandIntent::QueryMeetings>())
        debug << "queryMeetings(" << q->range << ")";
    else if (auto m = intent.as<CommandIntent::ModifyMeeting>())
        debug << "modifyMeeting(" << m->ref << ", " << m->change << ")";
    else if (auto x = intent.as<CommandIntent::CancelMeeting>())
        debug << "cancelMeeting(" << x->ref << ")";
    else
        debug << "unknown";
    return debug;
}

} // namespace halvero
