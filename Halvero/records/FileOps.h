#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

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
// Follows a link at path: meant for places the user picked (exports).
void writeAtomically(const QString &path, const QByteArray &data);

// The largest record file of each kind a repository reads. Anything larger
// is no file this system wrote and would only exhaust memory.
inline constexpr qint64 metadataCap = qint64(16) << 20; // meta.json, todos.json, inspirations.json
inline constexpr qint64 markdownCap = qint64(64) << 20; // note.md and free notes

// The write of a record repository under its data folder root: as
// writeAtomically, but the target, taken canonically with every link
// resolved (a dangling one included), must lie inside the canonical root
// (FileError outsideRoot) and be a regular file if it exists (notRegular).
// Temporary files that an interrupted earlier save of the same file left
// beside it ("todos.json.Ab12Cd"), untouched for over a minute, are
// removed first.
void writeRecord(const QString &path, const QByteArray &data, const QString &root);
// The checks of writeRecord alone, for a save of several files that must not
// write the first when the second would be refused.
void checkRecordTarget(const QString &path, const QString &root);

// The read of a record repository: the whole of a regular file whose
// canonical place lies inside the canonical root and whose size is at most
// cap. Pipes and devices are never opened, so reading cannot block or run
// without end. Throws FileError: notFound, outsideRoot, notRegular,
// tooLarge or read.
QByteArray readRecord(const QString &path, const QString &root, qint64 cap);

// Whether the item at path (a record folder, say) lies inside the root once
// every link is resolved; a dangling link counts where it points.
bool staysInside(const QString &path, const QString &root);

// Moves a file or folder (a symbolic link as the link) to the user's Trash.
void moveToTrash(const QString &path);

// A look at a finished copy before it takes the original's place: true when
// the copy at the given path holds what the original held (a record file
// that decodes, say). Only a move across file systems copies.
using CopyCheck = std::function<bool(const QString &copy)>;

// Renames a file or folder; never replaces an existing target. Across file
// systems it falls back to copyThenRemove.
void moveItem(const QString &from, const QString &to, const CopyCheck &check = {});

// Puts a file in place of an existing one by renaming over it, so that a
// failure leaves the old file as it was. Across file systems the file is
// first copied (flushed to the disk and its size checked) under a hidden
// name beside the target.
void moveReplacing(const QString &from, const QString &to);

// The cross-file-system move: copies under a hidden name beside the target,
// each file flushed to the disk and checked for its full size, lets check
// look at the copy, renames the copy into place, then sets the source aside
// under a hidden name and removes it. A failure at any step undoes the steps
// before it, so the item stays readable in exactly one of the two places.
// Special files (pipes, sockets, devices) are refused rather than read.
void copyThenRemove(const QString &from, const QString &to, const CopyCheck &check = {});

// Copies a regular file to a new name (never over an existing one), flushed
// to the disk and checked for its full size, with its mode and dates.
void copyFile(const QString &from, const QString &to);

// Removes a file, a link or a whole folder for good.
void removeItem(const QString &path);

// Whether a and b hold the same: regular files with the same bytes, links
// to the same place, or folders with the same names holding the same.
// Anything else (pipes, devices, a file against a folder) differs.
bool sameContents(const QString &a, const QString &b);

// The names in folder, hidden ones included, each case-folded: the names a
// file system that ignores case takes for one another.
QSet<QString> namesIgnoringCase(const QString &folder);

// Removes the hidden copies and set-aside sources that a move of path cut
// short by a crash left beside it (see copyThenRemove).
void removeMoveLeftovers(const QString &path);

} // namespace FileOps
} // namespace halvero
