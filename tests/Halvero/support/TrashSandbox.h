#pragma once

// Points the user's home and data folders at a private temporary folder, so
// that QFile::moveToTrash puts things into a Trash the test can look into and
// never into the real one.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

class TrashSandbox {
public:
    TrashSandbox()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
        QDir().mkpath(m_home.path() + QStringLiteral("/data"));
    }

    // A folder inside the sandbox, on the same file system as its Trash.
    QString folder(const QString &name) const
    {
        const QString path = m_home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    // Names of everything now in the Trash (top level of "files").
    QStringList trashed() const
    {
        return QDir(m_home.path() + QStringLiteral("/data/Trash/files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString trashPath(const QString &name) const
    {
        return m_home.path() + QStringLiteral("/data/Trash/files/") + name;
    }

private:
    QTemporaryDir m_home;
};
