#pragma once

#include <QString>

namespace vellora {

// The desktop's own Trash through GIO: its entries record the original place
// percent-encoded, as file managers expect, so a record whose path holds
// Chinese characters or spaces can be put back from there; it also knows the
// Trash folders of other file systems.
namespace DesktopTrash {

// Moves the file or folder to the Trash; false when it stays where it is.
bool move(const QString &path);
// Makes the core's Trash use this one first.
void install();

} // namespace DesktopTrash
} // namespace vellora
