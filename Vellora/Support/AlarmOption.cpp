/*
 * Supplies the reminder choices from one list, built on the first call and handed out by
 * reference, so callers share the same entries.
 */
#include "Support/AlarmOption.h"

using namespace Qt::StringLiterals;

namespace vellora {

const QList<AlarmOption> &AlarmOption::all()
{
    static const QList<AlarmOption> options{
        {-1, u"不提醒"_s},         {0, u"准时"_s},           {5, u"提前 5 分钟"_s},
        {10, u"提前 10 分钟"_s},   {15, u"提前 15 分钟"_s},  {30, u"提前 30 分钟"_s},
        {60, u"提前 1 小时"_s},    {120, u"提前 2 小时"_s},  {1440, u"提前 1 天"_s},
    };
    return options;
}

} // namespace vellora
