#pragma once

#include <QList>
#include <QString>

namespace vellora {

// One entry of the reminder menus: minutes before the start (−1: none). The
// meeting sheet and the settings' default-alarm menu offer the same fixed
// list, so it lives below both.
struct AlarmOption {
    int minutes;
    QString label;

    // The fixed reminder choices, in menu order.
    static const QList<AlarmOption> &all();

    bool operator==(const AlarmOption &) const = default;
};

} // namespace vellora
