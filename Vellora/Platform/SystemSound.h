#pragma once

#include <QString>

namespace vellora {

// The short sounds the system plays by name ("Glass", "Pop", "Purr",
// "Basso"), each standing for a sound of the freedesktop sound theme.
namespace SystemSound {

// The theme file behind a name; empty for a name without one.
QString file(const QString &name);
// Plays the sound without waiting for it; an unknown name or a missing file
// plays nothing.
void play(const QString &name);

} // namespace SystemSound
} // namespace vellora
