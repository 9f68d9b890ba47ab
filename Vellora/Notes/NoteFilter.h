#pragma once

#include "records/Notes.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vellora {

// The chips above the minutes list; the raw value is the chip's title.
enum class NoteFilter { all, linked, audio, unlinked };

inline constexpr std::array<NoteFilter, 4> allNoteFilters{NoteFilter::all, NoteFilter::linked, NoteFilter::audio,
                                                          NoteFilter::unlinked};
QString rawValue(NoteFilter filter);
std::optional<NoteFilter> noteFilterFromRawValue(const QString &raw);
bool passes(NoteFilter filter, const halvero::MeetingNote &note);

// A titled run of the list: "即将", "今天", "过去 7 天", "过去 30 天" or a month.
struct NoteGroup {
    QString title;
    QList<halvero::MeetingNote> notes;
    bool operator==(const NoteGroup &) const = default;
};

namespace NotesList {

// The records that pass the filter and match the search, in store order.
QList<halvero::MeetingNote> filtered(const QList<halvero::MeetingNote> &notes, NoteFilter filter,
                                     const QString &search);
// The records by time group, in order of first appearance; upcoming meetings
// soonest first, every other group newest first.
QList<NoteGroup> groups(const QList<halvero::MeetingNote> &filtered);

} // namespace NotesList
} // namespace vellora
