#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace halvero {

FileError::FileError(Kind kind, QString path, QString detail)
    : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail))
{
    m_what = message().toUtf8();
}

QString FileError::message() const
{
    QString text;
    switch (m_kind) {
    case Kind::CreateFolder: text = QStringLiteral("无法创建文件夹“%1”"); break;
    case Kind::Write: text = QStringLiteral("无法写入“%1”"); break;
    case Kind::Read: text = QStringLiteral("无法读取“%1”"); break;
    case Kind::Move: text = QStringLiteral("无法移动“%1”"); break;
    case Kind::Copy: text = QStringLiteral("无法复制“%1”"); break;
    case Kind::Remove: text = QStringLiteral("无法删除“%1”"); break;
    case Kind::Trash: text = QStringLiteral("无法把“%1”移到回收站"); break;
    case Kind::BadName: text = QStringLiteral("文件名“%1”无效"); break;
    }
    text = text.arg(m_path);
    if (!m_detail.isEmpty())
        text += QStringLiteral("：") + m_detail;
    return text;
}

namespace FileOps {

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
        throw FileError(FileError::Kind::CreateFolder, path);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(FileError::Kind::Write, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(FileError::Kind::Write, path, reason);
    }
    if (!file.commit())
        throw FileError(FileError::Kind::Write, path, file.errorString());
}

void move(const QString &source, const QString &target)
{
    if (!exists(source))
        throw FileError(FileError::Kind::Move, source, QStringLiteral("文件不存在"));
    if (exists(target))
        throw FileError(FileError::Kind::Move, source, QStringLiteral("目标“%1”已存在").arg(target));
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw FileError(FileError::Kind::Move, source, systemReason(errno));
    // Another file system: copy whole, then remove the original. A failed copy
    // is taken back so that the original stays the only one.
    std::error_code error;
    std::filesystem::copy(fsPath(source), fsPath(target),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(target), ignored);
        throw FileError(FileError::Kind::Move, source, QString::fromStdString(error.message()));
    }
    std::filesystem::remove_all(fsPath(source), error);
    if (error)
        throw FileError(FileError::Kind::Remove, source, QString::fromStdString(error.message()));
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
        throw FileError(FileError::Kind::Copy, source, file.errorString());
    }
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        QFile::remove(side);
        throw FileError(FileError::Kind::Copy, source, systemReason(error));
    }
}

void moveReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        throw FileError(FileError::Kind::Move, source, QStringLiteral("文件不存在"));
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw FileError(FileError::Kind::Move, source, systemReason(errno));
    copyReplacing(source, target);
    if (!QFile::remove(source))
        throw FileError(FileError::Kind::Remove, source);
}

void moveToTrash(const QString &path)
{
    QFile file(path);
    if (!file.moveToTrash())
        throw FileError(FileError::Kind::Trash, path, file.errorString());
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
