#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace vellora {

// One entry of the ball's quick fan menu, built afresh each time it opens.
struct FanItem {
    QUuid id;
    QString icon;  // symbol name
    QString title;
    bool gapAfter = false;
    std::optional<QString> shortcut; // shown only; binds no key
    std::function<void()> action;
};

} // namespace vellora
