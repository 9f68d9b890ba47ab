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
    for (const halvero::MeetingNote &note : filtered) {
        const QString key = Fmt::noteGroup(note.meta.date);
        auto it = std::find_if(out.begin(), out.end(), [&](const NoteGroup &g) { return g.title == key; });
        if (it == out.end()) {
            out.append({key, {}});
            it = out.end() - 1;
        }
        it->notes.append(note);
    }
    for (NoteGroup &group : out)
        if (group.title == u"即将"_s)
            std::reverse(group.notes.begin(), group.notes.end());
    return out;
}

} // namespace NotesList
} // namespace vellora
