#pragma once

#include <QList>
#include <QString>

namespace vellora {

// The meeting sheet. For now only its table of alarm choices, which the
// settings' default-alarm menu offers as well.
class MeetingEditor {
public:
    struct AlarmOption {
        int minutes; // before the start; -1: no alarm
        QString label;
    };

    static const QList<AlarmOption> &alarmOptions()
    {
        static const QList<AlarmOption> options = {
            {-1, QStringLiteral("不提醒")},       {0, QStringLiteral("准时")},
            {5, QStringLiteral("提前 5 分钟")},   {10, QStringLiteral("提前 10 分钟")},
            {15, QStringLiteral("提前 15 分钟")}, {30, QStringLiteral("提前 30 分钟")},
            {60, QStringLiteral("提前 1 小时")},  {120, QStringLiteral("提前 2 小时")},
            {1440, QStringLiteral("提前 1 天")},
        };
        return options;
    }
};

} // namespace vellora
