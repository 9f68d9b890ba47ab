#pragma once

#include <QString>

namespace vellora {

// "--render-rudeveru [folder]": the article writer's sheet in each of its six
// working phases, on the demo library, one picture per phase.
namespace RudeveruSnapshot {

void run(const QString &path);

} // namespace RudeveruSnapshot
} // namespace vellora
