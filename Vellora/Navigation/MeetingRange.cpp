/*
 * Converts each meetings range to its title and back through one table, so the text that is shown
 * and the text that is parsed cannot differ.
 */
#include "Navigation/MeetingRange.h"

namespace vellora {

namespace {

// Indexed by the enumerator's value, so it must keep the enum's order: week is 1 and yields "7 天".
const char16_t *const rangeTitles[] = {u"今天", u"7 天", u"30 天", u"全部"};

} // namespace

const QList<MeetingRange> &allMeetingRanges()
{
    static const QList<MeetingRange> ranges{MeetingRange::today, MeetingRange::week, MeetingRange::month,
                                            MeetingRange::all};
    return ranges;
}

QString rawValue(MeetingRange range)
{
    return QString::fromUtf16(rangeTitles[int(range)]);
}

std::optional<MeetingRange> meetingRangeFromRawValue(const QString &raw)
{
    for (MeetingRange range : allMeetingRanges())
        if (raw == rawValue(range))
            return range;
    return std::nullopt;
}

} // namespace vellora
