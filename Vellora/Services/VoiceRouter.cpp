/*
 * Keeps a stack of voice targets under fresh ids, so a page can be removed from any position while
 * top() returns the latest one left.
 */
#include "Services/VoiceRouter.h"

namespace vellora {

VoiceRouter &VoiceRouter::shared()
{
    static VoiceRouter router;
    return router;
}

QUuid VoiceRouter::push(Target target)
{
    const QUuid id = QUuid::createUuid();
    stack.append({id, std::move(target)});
    return id;
}

void VoiceRouter::unregister(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    // Matching by id allows pages to leave in any order.
    stack.removeIf([&](const std::pair<QUuid, Target> &pair) { return pair.first == *id; });
}

std::optional<VoiceRouter::Target> VoiceRouter::top() const
{
    if (stack.isEmpty())
        return std::nullopt;
    return stack.last().second;
}

} // namespace vellora
