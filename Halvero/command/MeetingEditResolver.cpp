/*
 * Matches a spoken reference to an existing meeting and works out the times an edit gives that
 * meeting. pick narrows the candidates by day and clock time, orders them by closeness to now, and
 * only then weighs titles, so time order settles equal scores. apply computes a new start and end
 * and hands them back without storing anything. Both read days through DateResolver and hours
 * through the shared calendar, with now passed in by the caller.
 */
#include "command/MeetingEditResolver.h"

#include "command/DateResolver.h"
#include "text/RegexCache.h"
#include "text/Text.h"
#include "command/TextNormalizer.h"

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

// The hours [from, to) in which a spoken part of the day lets a meeting start.
std::pair<int, int> periodHours(DayPeriod period)
{
    // The ranges overlap, so a meeting at 17:30 answers to both afternoon and evening, and one at
    // 12:00 to both noon and afternoon.
    switch (period) {
    case DayPeriod::earlyMorning: return {0, 7};
    case DayPeriod::morning: return {5, 12};
    case DayPeriod::noon: return {11, 14};
    case DayPeriod::afternoon: return {12, 19};
    case DayPeriod::evening: return {17, 24};
    }
    return {0, 24};
}

// Spoken and written titles differ in case, width, spacing and punctuation.
QString comparableTitle(const QString &title)
{
    return Regex::replace(u"[\\s\\p{P}]"_s, TextNormalizer::basic(title).toLower(), QString());
}

} // namespace

// A named day gives a window of one day. Otherwise the window is 30 days from the start of today
// rather than from now, so a meeting that began earlier today and is still running falls inside
// it.
std::pair<QDateTime, QDateTime> MeetingEditResolver::searchWindow(const MeetingRef &ref, const QDateTime &now) const
{
    const QDateTime from = ref.day ? DateResolver(calendar).resolveDay(*ref.day, now) : calendar.startOfDay(now);
    return {from, calendar.addingDays(ref.day ? 1 : 30, from)};
}

MeetingPick MeetingEditResolver::pick(const MeetingRef &ref, const QList<MeetingCandidate> &candidates,
                                      const std::optional<QString> &lastID, const QDateTime &now) const
{
    // "That one" or a bare "change it" means the meeting this dialogue just
    // made, unless its title plainly says otherwise.
    if (lastID && (ref.isLast || ref.isEmpty())) {
        // This shortcut skips the day and time filters below. If the last meeting is not among the
        // candidates, or its title scores zero, the ordinary search runs instead.
        const auto last = std::find_if(candidates.begin(), candidates.end(),
                                       [&](const MeetingCandidate &c) { return c.id == *lastID; });
        if (last != candidates.end() && !(ref.title && titleScore(*ref.title, last->title) <= 0))
            return MeetingPick::one(*last);
    }

    QList<MeetingCandidate> kept;
    const std::optional<QDateTime> day =
        ref.day ? std::optional(DateResolver(calendar).resolveDay(*ref.day, now)) : std::nullopt;
    for (const MeetingCandidate &candidate : candidates) {
        // With a day given, meetings of that day that are already over stay eligible; without one,
        // a meeting must end after now.
        if (day ? !calendar.isSameDay(candidate.start, *day) : candidate.end <= now)
            continue;
        if (ref.time) {
            if (candidate.isAllDay)
                continue;
            const int start = calendar.component(Calendar::Unit::Hour, candidate.start) * 60
                + calendar.component(Calendar::Unit::Minute, candidate.start);
            const auto near = [&](qint64 hour) {
                return std::abs(hour * 60 + ref.time->minute - start) <= timeToleranceMinutes;
            };
            // An inferred hour may be off by half a day, so both readings count: 3点 read as 15
            // also matches a meeting around 3:00, since (15 + 12) % 24 is 3.
            if (!near(ref.time->hour) && !(ref.time->periodInferred && near((qint64(ref.time->hour) + 12) % 24)))
                continue;
        } else if (ref.period) {
            if (candidate.isAllDay)
                continue;
            const int hour = calendar.component(Calendar::Unit::Hour, candidate.start);
            const auto [from, to] = periodHours(*ref.period);
            if (hour < from || hour >= to)
                continue;
        }
        kept << candidate;
    }

    // Under way first, then the coming ones by how soon they start, then the
    // finished ones from the most recent back.
    const auto timeKey = [&](const MeetingCandidate &c) -> qint64 {
        if (c.start < now && c.end > now)
            return 0;
        if (c.start >= now)
            return now.msecsTo(c.start);
        // The penalty, scaled to milliseconds like the other keys, puts a finished meeting behind
        // the coming ones that start within that span.
        return pastPenaltySeconds * 1000 + c.start.msecsTo(now);
    };
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const MeetingCandidate &a, const MeetingCandidate &b) { return timeKey(a) < timeKey(b); });

    if (!ref.title) {
        if (kept.isEmpty())
            return MeetingPick::none();
        if (kept.size() == 1)
            return MeetingPick::one(kept.first());
        return MeetingPick::many(kept.mid(0, maxCandidates));
    }

    QList<std::pair<double, MeetingCandidate>> scored;
    for (const MeetingCandidate &candidate : std::as_const(kept)) {
        const double score = titleScore(*ref.title, candidate.title);
        if (score > 0)
            scored.append({score, candidate});
    }
    if (scored.isEmpty())
        return MeetingPick::none();
    // The sort must be stable: equal scores keep the time order from above, which makes the first
    // entry the nearest in time of the best matches.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    const double best = scored.first().first;
    QList<MeetingCandidate> top;
    for (const auto &[score, candidate] : std::as_const(scored)) {
        if (score >= best - scoreTolerance)
            top << candidate;
    }
    if (top.size() == 1)
        return MeetingPick::one(top.first());
    // The same title a few times over is one meeting, not a question.
    const QString first = comparableTitle(top.first().title);
    // Equal comparable titles have equal scores, so the first of them is the one under way or next
    // to come.
    if (std::all_of(top.begin(), top.end(),
                    [&](const MeetingCandidate &c) { return comparableTitle(c.title) == first; }))
        return MeetingPick::one(top.first());
    return MeetingPick::many(top.mid(0, maxCandidates));
}

// The steps build on each other: day, then clock time, then shift, and the end follows from the
// finished start. The title, location and alarm of the change are not read here.
std::pair<QDateTime, QDateTime> MeetingEditResolver::apply(const MeetingChange &change, const QDateTime &start,
                                                           const QDateTime &end, const QDateTime &now) const
{
    const DateResolver dates(calendar);
    const qint64 duration = start.msecsTo(end);
    QDateTime newStart = start;
    if (change.day)
        newStart = keepTime(start, dates.resolveDay(*change.day, now));
    if (change.time) {
        const int hour = change.time->periodInferred
            ? closestHour(change.time->hour, calendar.component(Calendar::Unit::Hour, start))
            : change.time->hour;
        newStart = calendar.bySettingTime(hour, change.time->minute, 0, newStart).value_or(newStart);
    }
    if (change.shiftMinutes)
        newStart = newStart.addSecs(qint64(*change.shiftMinutes) * 60);

    // A moved meeting keeps its length unless the change says otherwise. A positive duration wins
    // over an end time.
    QDateTime newEnd = newStart.addMSecs(duration);
    if (change.durationMinutes && *change.durationMinutes > 0)
        newEnd = newStart.addSecs(qint64(*change.durationMinutes) * 60);
    else if (change.endTime)
        newEnd = dates.resolveEnd(newStart, change.endTime, std::nullopt, 0);
    // The delta applies on top of whichever end was chosen. Shortening a 60-minute meeting by 90
    // would put the end before the start, so the minimum length takes over.
    if (change.durationDelta)
        newEnd = std::max(newEnd.addSecs(qint64(*change.durationDelta) * 60),
                          newStart.addSecs(minimumDurationSeconds));
    return {newStart, newEnd};
}

QDateTime MeetingEditResolver::keepTime(const QDateTime &time, const QDateTime &day) const
{
    const int hour = calendar.component(Calendar::Unit::Hour, time);
    const int minute = calendar.component(Calendar::Unit::Minute, time);
    return calendar.bySettingTime(hour, minute, 0, day).value_or(day);
}

int MeetingEditResolver::closestHour(int hour, int reference) const
{
    // The second modulo brings a negative remainder back into 0 to 11; 12 becomes 0 here and 12 in
    // the afternoon reading.
    const int morning = ((hour % 12) + 12) % 12;
    const int afternoon = morning + 12;
    // Hours before 8 and from 20 on cost 8 extra. For hour 3 and a meeting at 10, 3:00 costs 7 + 8
    // = 15 and 15:00 costs 5, so 15 wins. A tie goes to the morning.
    const qint64 morningCost = std::abs(morning - qint64(reference)) + (morning < 8 ? 8 : 0);
    const qint64 afternoonCost = std::abs(afternoon - qint64(reference)) + (afternoon >= 20 ? 8 : 0);
    return afternoonCost < morningCost ? afternoon : morning;
}

double MeetingEditResolver::titleScore(const QString &spoken, const QString &title)
{
    const QString a = comparableTitle(spoken);
    const QString b = comparableTitle(title);
    // An empty string is contained in every title and would otherwise score 0.9 below.
    if (a.isEmpty() || b.isEmpty())
        return 0;
    if (a == b)
        return 1.0;
    if (b.contains(a) || a.contains(b))
        return 0.9;
    // 产品会议 still finds 产品评审 through its core 产品. A core of one character, as in 周会, would match
    // too many titles and is not tried.
    const QString core = Regex::replace(u"(会议|会)$"_s, a, QString());
    if (Text::graphemeCount(core) >= 2 && b.contains(core))
        return 0.8;
    const QStringList characters = Text::graphemes(a);
    const auto shared = std::count_if(characters.begin(), characters.end(),
                                      [&](const QString &c) { return b.contains(c); });
    // Order is ignored: 产品评审会 shares four of its five characters with 产品复审会议, giving 0.6 * 0.8 =
    // 0.48. This tier stays at or below 0.6, under the substring matches.
    const double ratio = double(shared) / double(characters.size());
    if (ratio >= 0.6 && characters.size() >= 2)
        return 0.6 * ratio;
    return 0;
}

QDebug operator<<(QDebug debug, const MeetingCandidate &candidate)
{
    // Restores the caller's spacing settings on return, which nospace changes.
    QDebugStateSaver saver(debug);
    debug.nospace() << "MeetingCandidate(" << candidate.id << ", " << candidate.title << ", "
                    << candidate.start.toString(Qt::ISODate) << " – " << candidate.end.toString(Qt::ISODate)
                    << (candidate.isAllDay ? ", all day" : "") << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const MeetingPick &pick)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (const auto *one = std::get_if<MeetingPick::One>(&pick.value))
        debug << "one(" << one->candidate << ")";
    else if (const auto *many = std::get_if<MeetingPick::Many>(&pick.value))
        debug << "many(" << many->candidates << ")";
    else
        debug << "none";
    return debug;
}

} // namespace halvero
