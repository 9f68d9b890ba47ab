#pragma once

#include <QByteArray>
#include <QString>

namespace halvero {

// The file work of every record repository. Each operation either does all
// of its work or reports a FileError; none removes user data for good.
namespace FileOps {

// A name that stays inside the folder it is joined to: not empty, no "/",
// no NUL, not "." or "..". Names read from record files or handed in by a
// caller are used as paths only when they pass.
bool isPlainName(const QString &name);

// The absolute, lexically cleaned path with every symbolic link of its
// existing part resolved; the part that does not exist yet is appended as it
// is. Two paths of the same place compare equal however they were written.
QString canonicalPath(const QString &path);

// Whether path lies strictly below folder, both taken canonically.
bool isInside(const QString &path, const QString &folder);

// Whether anything, a dangling symbolic link included, occupies the path.
bool exists(const QString &path);

// Creates the folder with every missing parent; an existing folder is fine.
void makeFolder(const QString &path);

// Writes through a temporary file that replaces the target only when
// complete, so a reader sees the old or the new contents, never a part.
void writeAtomically(const QString &path, const QByteArray &data);

// Moves a file or folder (a symbolic link as the link) to the user's Trash.
void moveToTrash(const QString &path);

// Renames a file or folder; never replaces an existing target. Across file
// systems it falls back to copyThenRemove.
void moveItem(const QString &from, const QString &to);

// Puts a file in place of an existing one by renaming over it, so that a
// failure leaves the old file as it was. Across file systems the file is
// first copied under a hidden name beside the target.
void moveReplacing(const QString &from, const QString &to);

// The cross-file-system move: copies under a hidden name beside the target,
// renames the copy into place, then sets the source aside under a hidden name
// and removes it. A failure at any step undoes the steps before it, so the
// item stays readable in exactly one of the two places. Special files (pipes,
// sockets, devices) are refused rather than read.
void copyThenRemove(const QString &from, const QString &to);

} // namespace FileOps
} // namespace halvero
