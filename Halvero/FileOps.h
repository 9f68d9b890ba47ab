#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace halvero {

// A failed file operation of a repository, with the message the application
// shows as it is.
class FileError : public std::exception {
public:
    enum class Kind { CreateFolder, Write, Read, Move, Copy, Remove, Trash, BadName };
    FileError(Kind kind, QString path, QString detail = {});

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }
    // The fixed Chinese text for the kind, the path and, when the system gave
    // one, its own reason.
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
    QByteArray m_what;
};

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
