#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellora {

// The span the meetings page shows: a list of today, 7 or 30 days, or the
// month calendar for "全部".
enum class MeetingRange { today, week, month, all };

const QList<MeetingRange> &allMeetingRanges();
// The tab title, which is also the range's identity.
QString rawValue(MeetingRange range);
// None for a text that is none of the four titles.
std::optional<MeetingRange> meetingRangeFromRawValue(const QString &raw);

} // namespace vellora
