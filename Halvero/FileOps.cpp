#include "FileOps.h"

#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace halvero {

namespace FileOps {

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

bool exists(const QString &path)
{
    // A dangling symbolic link still occupies its name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void createFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (!QDir().mkpath(path))
        throw FileError(FileError::Kind::createFolder, path);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(FileError::Kind::write, path);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw FileError(FileError::Kind::write, path);
    }
    if (!file.commit())
        throw FileError(FileError::Kind::write, path);
}

void move(const QString &source, const QString &target)
{
    if (!exists(source))
        throw FileError(FileError::Kind::move, source);
    if (exists(target))
        throw FileError(FileError::Kind::move, source);
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw FileError(FileError::Kind::move, source);
    // Another file system: copy whole, then remove the original. A failed copy
    // is taken back so that the original stays the only one.
    std::error_code error;
    std::filesystem::copy(fsPath(source), fsPath(target),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(target), ignored);
        throw FileError(FileError::Kind::move, source);
    }
    std::filesystem::remove_all(fsPath(source), error);
    if (error)
        throw FileError(FileError::Kind::move, source);
}

namespace {

// A name beside the target, so that the final rename stays on one file system.
QString sidePath(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + u"/."_s + info.fileName() + u'.'
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + u".part"_s;
}

} // namespace

void copyReplacing(const QString &source, const QString &target)
{
    const QString side = sidePath(target);
    QFile file(source);
    if (!file.copy(side)) {
        QFile::remove(side);
        throw FileError(FileError::Kind::copy, source);
    }
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(side);
        throw FileError(FileError::Kind::copy, source);
    }
}

void moveReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        throw FileError(FileError::Kind::move, source);
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw FileError(FileError::Kind::move, source);
    copyReplacing(source, target);
    if (!QFile::remove(source))
        throw FileError(FileError::Kind::move, source);
}

void moveToTrash(const QString &path)
{
    if (!Trash::moveToTrash(path))
        throw FileError(FileError::Kind::trash, path);
}

QString canonicalPath(const QString &path)
{
    QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QString existing = absolute;
    QString rest;
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(rest.isEmpty() ? canonical : canonical + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            break;
        const QString last = existing.mid(slash + 1);
        rest = rest.isEmpty() ? last : last + u'/' + rest;
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
        if (existing == u"/" && last.isEmpty())
            break;
    }
    return absolute;
}

} // namespace FileOps
} // namespace halvero
