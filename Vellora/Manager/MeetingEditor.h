#pragma once

#include <QList>
#include <QString>

namespace vellora {

// One entry of the reminder menus: minutes before the start (−1: none).
struct AlarmOption {
    int minutes;
    QString label;

    bool operator==(const AlarmOption &) const = default;
};

// The sheet that creates or edits one meeting.
class MeetingEditor {
public:
    // The fixed reminder choices, shared with the settings' default-alarm
    // menu.
    static const QList<AlarmOption> &alarmOptions();
};

} // namespace vellora
