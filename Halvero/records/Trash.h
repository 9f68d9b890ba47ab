#pragma once

#include <QString>

namespace halvero {

// The user's Trash (the freedesktop one in the user's data folder).
namespace Trash {

// Moves the file or folder to the Trash; false when it stays where it is.
// Qt alone, when the data folder does not exist yet, puts the file into a
// "files" folder under the working directory and calls that a success; this
// makes sure the Trash exists first and undoes any such stray move.
bool moveToTrash(const QString &path);

} // namespace Trash
} // namespace halvero
