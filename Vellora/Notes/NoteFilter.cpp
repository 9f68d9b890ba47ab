/*
 * Narrows a list of records by chip and search text, then splits the result into titled time
 * groups. The grouper fixes its day boundaries once per call of groups and remembers the last
 * month it looked up, so input sorted by date needs few calendar calls. Records keep the order
 * given, except in the upcoming group, which is turned round at the end.
 */
#include "Notes/NoteFilter.h"

#include "Support/Fmt.h"


#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

QString rawValue(NoteFilter filter)
{
    switch (filter) {
    case NoteFilter::all:
        return u"全部"_s;
    case NoteFilter::linked:
        return u"已关联会议"_s;
    case NoteFilter::audio:
        return u"有录音"_s;
    case NoteFilter::unlinked:
        return u"未关联"_s;
    }
    return {};
}

// Searches allNoteFilters for the title, so a filter missing from that array could not be read
// back; unknown text gives nullopt.
std::optional<NoteFilter> noteFilterFromRawValue(const QString &raw)
{
    for (const NoteFilter filter : allNoteFilters)
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

bool passes(NoteFilter filter, const halvero::MeetingNote &note)
{
    switch (filter) {
    case NoteFilter::all:
        return true;
    case NoteFilter::linked:
        return note.meta.meeting.has_value();
    case NoteFilter::audio:
        return !note.audio().isEmpty();
    case NoteFilter::unlinked:
        return !note.meta.meeting.has_value();
    }
    return false;
}

namespace {

// The caption of Fmt::noteGroup for many records at once. Asking the calendar
// about every record costs tens of milliseconds over a large folder, on every
// keystroke; but the day boundaries around now hold for the whole pass, and a
// month's caption for every record inside that month.
class NoteGrouper {
public:
    NoteGrouper()
    {
        const halvero::Calendar &cal = Fmt::cal();
        m_today = cal.startOfDay(Fmt::now());
        m_tomorrow = cal.startOfDay(cal.addingDays(1, m_today));
        m_week = cal.startOfDay(cal.addingDays(-7, m_today));
        m_month = cal.startOfDay(cal.addingDays(-30, m_today));
    }

    // The tests run from the latest boundary to the earliest, so each needs only a lower limit. If
    // today is 10 March, 3 March still falls in the seven days and 2 March goes on to the
    // thirty-day test.
    QString of(const QDateTime &date)
    {
        if (date >= m_tomorrow)
            return u"即将"_s;
        if (date >= m_today)
            return u"今天"_s;
        if (date >= m_week)
            return u"过去 7 天"_s;
        if (date >= m_month)
            return u"过去 30 天"_s;
        // Before the first lookup both bounds are invalid dates, so the test fails and the caption
        // is fetched.
        if (!(m_monthStart <= date && date < m_monthEnd)) {
            const halvero::Calendar &cal = Fmt::cal();
            m_caption = Fmt::noteGroup(date);
            const QDateTime day = cal.startOfDay(date);
            // Days count from 1: on the 17th this steps back 16 days to the first.
            m_monthStart = cal.startOfDay(cal.addingDays(1 - cal.component(halvero::Calendar::Unit::Day, day), day));
            m_monthEnd = cal.startOfDay(cal.adding(halvero::Calendar::Unit::Month, 1, m_monthStart));
        }
        return m_caption;
    }

private:
    QDateTime m_today, m_tomorrow, m_week, m_month;
    QDateTime m_monthStart, m_monthEnd;
    QString m_caption;
};

} // namespace

namespace NotesList {

QList<halvero::MeetingNote> filtered(const QList<halvero::MeetingNote> &notes, NoteFilter filter,
                                     const QString &search)
{
    QList<halvero::MeetingNote> out;
    for (const halvero::MeetingNote &note : notes)
        if (passes(filter, note) && note.matches(search))
            out.append(note);
    return out;
}

QList<NoteGroup> groups(const QList<halvero::MeetingNote> &filtered)
{
    QList<NoteGroup> out;
    NoteGrouper grouper;
    for (const halvero::MeetingNote &note : filtered) {
        const QString key = grouper.of(note.meta.date);
        // The last group is tried first, as sorted neighbours tend to share it; the full search
        // keeps unsorted input from opening a second group with the same title.
        auto it = out.isEmpty() || out.last().title != key
                      ? std::find_if(out.begin(), out.end(), [&](const NoteGroup &g) { return g.title == key; })
                      : out.end() - 1;
        if (it == out.end()) {
            out.append({key, {}});
            it = out.end() - 1;
        }
        it->notes.append(note);
    }
    // Gives soonest first only if the records came in newest first.
    for (NoteGroup &group : out)
        if (group.title == u"即将"_s)
            std::reverse(group.notes.begin(), group.notes.end());
    return out;
}

} // namespace NotesList
} // namespace vellora
