#pragma once

#include <QString>

#include <functional>

namespace halvero {

// The user's Trash (the freedesktop one in the user's data folder).
namespace Trash {

// A Trash of the desktop's own, which the application may hand in: what it
// puts away, file managers can put back. False when it could not, and this
// library's own way is tried instead.
using DesktopTrash = std::function<bool(const QString &path)>;
void setDesktopTrash(DesktopTrash trash);

// Moves the file or folder to the Trash; false when it stays where it is.
// Qt alone, when the data folder does not exist yet, puts the file into a
// "files" folder under the working directory and calls that a success; this
// makes sure the Trash exists first and undoes any such stray move.
bool moveToTrash(const QString &path);

} // namespace Trash
} // namespace halvero
