/*
 * Feeds one text to the calendar picker and the title scorer as both query and candidate, aborting
 * when an index falls outside the offered list or a score leaves 0 to 1.
 */
#include "FuzzRegistry.h"

#include "command/CalendarMatcher.h"
#include "command/MeetingEditResolver.h"

#include <cstdlib>

using namespace halvero;
using namespace Qt::StringLiterals;

FUZZ_DICTIONARY(replies, u"第一", u"第5", u"最后", u"个", u"号", u"日历", u"我的", u"的", u"那个", u"工作",
                u"Calendar", u"会议", u"会", u"+", u"-");

// Answers to "which one?" and spoken titles come straight from speech.
FUZZ_TARGET(CalendarMatcher)
{
    const QStringList names = {u"家庭"_s, u"工作"_s, input, QString()};
    // n runs from 0 to 4, so the empty list is tried too; at n = 2 the input itself is not on
    // offer and an index of 2 aborts.
    for (qsizetype n = 0; n <= names.size(); ++n) {
        const QStringList offered = names.mid(0, n);
        for (const auto index : {CalendarMatcher::pick(input, offered), CalendarMatcher::bestMatch(input, offered)}) {
            if (index && (*index < 0 || *index >= offered.size()))
                std::abort();
        }
    }
    for (const QString &title : {input, u"周会"_s, input + input}) {
        const double score = MeetingEditResolver::titleScore(input, title);
        if (score < 0 || score > 1)
            std::abort();
        MeetingEditResolver::titleScore(title, input);
    }
}
