#pragma once

#include <QByteArray>
#include <QString>

#include "FileError.h"

namespace halvero {

// The file work every record repository shares. Paths are absolute local
// paths; every failure is thrown as a FileError.
namespace FileOps {

// A name read from a record file may name a file in a known folder only when
// it cannot leave that folder.
bool isPlainName(const QString &name);

bool exists(const QString &path);
// Creates the folder with any missing parents; an existing folder is fine.
void createFolder(const QString &path);
// The bytes reach the disk whole or not at all: a reader sees the old or the
// new file, never half of one.
void writeAtomically(const QString &path, const QByteArray &bytes);
// Moves a file or folder to a path where nothing is yet. Across file systems
// the item is copied, then the original removed.
void move(const QString &source, const QString &target);
// Renames a file over an existing one, so that a failure leaves the old file
// as it was.
void moveReplacing(const QString &source, const QString &target);
// Copies a file over an existing one, through a temporary file beside it.
void copyReplacing(const QString &source, const QString &target);
// Into the user's Trash, never deleted for good.
void moveToTrash(const QString &path);
// Symbolic links and "." / ".." resolved as far as the path exists; the rest
// is appended as written.
QString canonicalPath(const QString &path);

} // namespace FileOps
} // namespace halvero
