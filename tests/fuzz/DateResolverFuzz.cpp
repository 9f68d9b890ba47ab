/*
 * Turns each input into a stream of numbers and builds days, times, ranges and edits from them for
 * the date and meeting-edit resolvers. Both targets draw from one Numbers reader each, so adding
 * or moving a draw changes what the later draws see. Most calls only have to return. The checks
 * that abort cover a start after now, an end after its start, a Monday index of 1 to 7 and the
 * size of an ambiguous meeting pick.
 */
#include "FuzzRegistry.h"

#include "command/DateResolver.h"
#include "command/MeetingEditResolver.h"

#include <QDateTime>

#include <cstdlib>
#include <limits>

using namespace halvero;

namespace {

// Reads the input as a stream of numbers: every code unit is one value, and
// wide values are made of several so that now reaches far past any sane year.
struct Numbers {
    const QString &input;
    qsizetype at = 0;

    int next()
    {
        // An empty input has no size to take a remainder by, so every draw from it is 0.
        if (input.isEmpty())
            return 0;
        // Reading wraps around, so a two-unit input serves any number of draws: first, second,
        // first, second.
        const int value = input.at(at % input.size()).unicode();
        ++at;
        return value;
    }
    // Mostly small values around zero, sometimes the extremes of int.
    int small()
    {
        const int v = next();
        // v lies between 0 and 65535, so neither extreme can overflow: 10 gives max - 10, 11 gives
        // min + 11, and 12 gives 12 - 50 = -38.
        switch (v % 5) {
        case 0: return std::numeric_limits<int>::max() - v;
        case 1: return std::numeric_limits<int>::min() + v;
        default: return (v % 101) - 50;
        }
    }
    qint64 wide()
    {
        // Four 16-bit draws fill all 64 bits, the first ending up on top, so a first draw of
        // 0x8000 or more makes the result negative.
        quint64 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 16) | quint64(next());
        return qint64(v);
    }
};

const char *const zones[] = {"Asia/Shanghai", "Europe/Berlin", "America/New_York", "America/Sao_Paulo",
                             "Australia/Lord_Howe", "Pacific/Apia", "UTC"};

} // namespace

FUZZ_TARGET(DateResolver)
{
    Numbers n{input};
    const QString zone = QString::fromLatin1(zones[n.next() % std::size(zones)]);
    const DateResolver resolver(Calendar::chinaWeek(zone));

    // Half the inputs use a now within a few centuries of today, where the
    // results must also make sense; the rest any instant at all.
    const bool sane = n.next() % 2 == 0;
    // The remainder keeps the sign of wide(), so now falls on either side of the base. The LL
    // suffix makes the whole product 64 bits wide; it would not fit an int.
    const qint64 msecs = sane ? 1735689600000LL + (n.wide() % (200LL * 365 * 86400 * 1000)) : n.wide();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);

    int year = n.small();
    // Small draws become the years 1975 to 2075, while the extremes of int are passed on as they
    // are.
    if (year >= -50 && year <= 50)
        year += 2025;
    const std::optional<int> maybeYear = n.next() % 2 ? std::optional(year) : std::nullopt;
    const std::optional<int> maybeMonth = n.next() % 2 ? std::optional(n.small()) : std::nullopt;
    const DaySpec days[] = {
        DaySpec::relative(n.small()),
        DaySpec::weekday(n.small(), n.next() % 2 ? std::optional(n.small()) : std::nullopt),
        DaySpec::absolute(maybeYear, maybeMonth, n.small()),
    };
    const TimeSpec time{n.small(), n.small(), false};
    // Unlike time, clock is a real time of day, which the ordering checks further down depend on.
    const TimeSpec clock{n.next() % 24, n.next() % 60, false};

    for (const DaySpec &day : days) {
        resolver.resolveDay(day, now);
        resolver.resolveStart(day, time, now);
        resolver.resolveRange(QueryRange::day(day), now);
    }
    resolver.mondayIndex(now);
    const QDateTime start = resolver.resolveStart(std::nullopt, time, now);
    resolver.resolveEnd(start, time, n.small(), n.small());
    resolver.resolveEnd(start, std::nullopt, n.small(), n.small());
    for (const QueryRange &range : {QueryRange::thisWeek(), QueryRange::nextWeek(), QueryRange::upcoming()})
        resolver.resolveRange(range, now);

    if (sane) {
        // A start without a day always lies ahead, an end after its start.
        const QDateTime next = resolver.resolveStart(std::nullopt, clock, now);
        if (next <= now)
            std::abort();
        // The end gets the same clock time as the start, so an answer equal to the start is the
        // likely slip, and equality aborts.
        if (resolver.resolveEnd(next, clock, std::nullopt, 60) <= next)
            std::abort();
        const int index = resolver.mondayIndex(now);
        if (index < 1 || index > 7)
            std::abort();
    }
}

// Edits carry the same spoken values into an existing meeting.
FUZZ_TARGET(MeetingEditResolver)
{
    Numbers n{input};
    const MeetingEditResolver resolver(Calendar::chinaWeek(QString::fromLatin1(zones[n.next() % std::size(zones)])));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1735689600000LL + n.wide() % (100LL * 365 * 86400 * 1000),
                                                         Qt::UTC);

    MeetingRef ref;
    if (n.next() % 2)
        ref.title = input;
    if (n.next() % 2)
        ref.day = DaySpec::relative(n.small());
    if (n.next() % 2)
        ref.time = TimeSpec{n.small(), n.small(), n.next() % 2 == 0};
    if (n.next() % 2)
        ref.period = DayPeriod(n.next() % 5);
    ref.isLast = n.next() % 2;

    QList<MeetingCandidate> candidates;
    for (int i = 0, count = n.next() % 8; i < count; ++i) {
        // A small draw puts the start within 50 hours of now, and the 64-bit product holds even
        // for an extreme of int. The length may be negative, so some candidates end before they
        // start.
        const QDateTime start = now.addSecs(qint64(n.small()) * 3600);
        candidates << MeetingCandidate{QString::number(i), i % 2 ? input : QStringLiteral("周会"), start,
                                       start.addSecs(qint64(n.small()) * 60), n.next() % 3 == 0};
    }
    resolver.searchWindow(ref, now);
    const MeetingPick pick = resolver.pick(ref, candidates, QStringLiteral("1"), now);
    // Many has to leave a real choice, so it needs at least two candidates, and it is capped at
    // maxCandidates.
    if (const auto *many = std::get_if<MeetingPick::Many>(&pick.value)) {
        if (many->candidates.size() < 2 || many->candidates.size() > MeetingEditResolver::maxCandidates)
            std::abort();
    }

    // Each field is set on an odd draw of its own, so conflicting mixes occur, such as an end time
    // together with a duration.
    MeetingChange change;
    if (n.next() % 2)
        change.day = DaySpec::weekday(n.small(), n.small());
    if (n.next() % 2)
        change.time = TimeSpec{n.small(), n.small(), n.next() % 2 == 0};
    if (n.next() % 2)
        change.endTime = TimeSpec{n.small(), n.small(), false};
    if (n.next() % 2)
        change.durationMinutes = n.small();
    if (n.next() % 2)
        change.shiftMinutes = n.small();
    if (n.next() % 2)
        change.durationDelta = n.small();
    resolver.apply(change, now, now.addSecs(3600), now);
    resolver.closestHour(n.small(), n.small());
}
