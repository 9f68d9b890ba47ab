#pragma once

#include <QList>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace vellora {

// Pages with a recorder of their own push a voice target while they are
// shown, so that the remote's voice key talks to them instead of the ball.
class VoiceRouter {
public:
    struct Target {
        std::function<void()> begin;
        std::function<void()> end;
        std::function<bool()> isListening;
    };

    static VoiceRouter &shared();

    // Latest on top.
    QList<std::pair<QUuid, Target>> stack;

    // Puts the target on top; the page keeps the id to take it off again.
    QUuid push(Target target);
    // Removes every pair with that id; no id changes nothing.
    void unregister(const std::optional<QUuid> &id);
    std::optional<Target> top() const;
};

} // namespace vellora
