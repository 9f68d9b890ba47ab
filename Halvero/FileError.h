#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace halvero {

// A failure of the file system while working on the user's records: which
// step failed on which path, with a message the user can read. Repositories
// pass it on unchanged; stores show message().
class FileError : public std::exception {
public:
    enum class Kind {
        NotFound,          // the item is missing, or its name is not a plain name
        ReadFailed,
        WriteFailed,
        CreateFolderFailed,
        CopyFailed,
        MoveFailed,
        TrashFailed,
        InapplicableEncoding, // neither UTF-8 nor GB18030
    };

    FileError(Kind kind, QString path, QString detail = {});

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    // The system's own reason when it gave one (errno text, QFile error).
    QString detail() const { return m_detail; }
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
    QByteArray m_what;
};

} // namespace halvero
