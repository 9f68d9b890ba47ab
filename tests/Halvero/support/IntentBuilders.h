/*
 * Wraps the command model's structs in chainable builders. Each setter writes one field of the
 * wrapped value and returns the same builder, and a conversion operator then hands out a copy as
 * the model type. Fields that a chain leaves alone keep whatever the model type starts them with.
 */
#pragma once

// Short ways to write the command model in tables of cases: a clock time, and
// drafts, references and changes with only the fields a row names.
#include "command/CommandIntent.h"

inline halvero::TimeSpec at(int hour, int minute = 0, bool inferred = false)
{
    // Brace order follows the struct's field order, so at(15) gives hour 15, minute 0, not
    // inferred.
    return halvero::TimeSpec{hour, minute, inferred};
}

struct Draft {
    halvero::MeetingDraft d;
    Draft &title(const QString &v) { d.title = v; return *this; }
    Draft &day(const halvero::DaySpec &v) { d.day = v; return *this; }
    Draft &time(const halvero::TimeSpec &v) { d.time = v; return *this; }
    Draft &end(const halvero::TimeSpec &v) { d.endTime = v; return *this; }
    Draft &duration(int v) { d.durationMinutes = v; return *this; }
    Draft &alarm(const halvero::AlarmSpec &v) { d.alarm = v; return *this; }
    Draft &calendar(const QString &v) { d.calendarHint = v; return *this; }
    Draft &location(const QString &v) { d.location = v; return *this; }
    // The conversion is implicit, so a finished chain can stand where a MeetingDraft is expected;
    // a variable declared auto would hold the builder instead.
    operator halvero::MeetingDraft() const { return d; }
};

struct Ref {
    halvero::MeetingRef r;
    Ref &title(const QString &v) { r.title = v; return *this; }
    Ref &day(const halvero::DaySpec &v) { r.day = v; return *this; }
    Ref &time(const halvero::TimeSpec &v) { r.time = v; return *this; }
    Ref &period(halvero::DayPeriod v) { r.period = v; return *this; }
    Ref &last() { r.isLast = true; return *this; }
    operator halvero::MeetingRef() const { return r; }
};

struct Change {
    halvero::MeetingChange c;
    Change &title(const QString &v) { c.title = v; return *this; }
    Change &day(const halvero::DaySpec &v) { c.day = v; return *this; }
    Change &time(const halvero::TimeSpec &v) { c.time = v; return *this; }
    Change &end(const halvero::TimeSpec &v) { c.endTime = v; return *this; }
    Change &duration(int v) { c.durationMinutes = v; return *this; }
    // Shift, delta and duration fill separate fields, and setting one does not clear the others.
    Change &shift(int v) { c.shiftMinutes = v; return *this; }
    Change &delta(int v) { c.durationDelta = v; return *this; }
    Change &location(const QString &v) { c.location = v; return *this; }
    Change &alarm(const halvero::AlarmSpec &v) { c.alarm = v; return *this; }
    operator halvero::MeetingChange() const { return c; }
};
