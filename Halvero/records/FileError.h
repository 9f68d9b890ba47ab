#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace halvero {

// A file operation of a record repository that did not happen. Carries the
// path it concerns and a fixed Chinese message for the user.
class FileError : public std::exception {
public:
    enum class Kind {
        createFolder, // the folder could not be created
        read,         // the file exists but could not be read
        write,        // the file could not be written (the old one is intact)
        move,         // the file could not be moved or renamed
        trash,        // the file could not be moved to the Trash
        notFound,     // the item is missing, or its name is no plain name
        copy,         // the file could not be copied
        encoding,     // the text is neither UTF-8 nor GB18030
        outsideRoot,  // a link leads out of the data folder; neither read nor written
        notRegular,   // a pipe, device, socket or folder where a file was expected
        tooLarge,     // larger than any record of its kind can be
    };

    FileError(Kind kind, QString path);

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_path;
    QByteArray m_what;
};

// What a failed record operation tells the user: the fixed Chinese text of
// the record errors (files, the notes folder, a folder move), else the
// exception's own words.
QString messageOf(const std::exception &error);

} // namespace halvero
