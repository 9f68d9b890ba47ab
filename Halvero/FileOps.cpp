/*
 * Carries out the file moves, copies and writes on top of POSIX calls and Qt, and turns failures
 * into FileError. A move first tries a plain rename, and only EXDEV, the sign of two file systems,
 * leads to the slower copying path. That path works under hidden names in the same folder as the
 * final name, so the last step is again a rename within one file system. The path helpers at the
 * top decide what exists and whether one path lies below another.
 */
#include "FileOps.h"

#include "FileError.h"
#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvero {

namespace {

// lstat() does not follow the last link, so a link whose target is gone still counts as present.
// Any lstat() failure reads as absent.
bool lexists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A hidden name beside `path` that no listing takes for a record.
QString hiddenSibling(const QString &path, const char *purpose)
{
    const QFileInfo info(path);
    const QString suffix = QString::number(QRandomGenerator::global()->generate(), 16);
    // For "/d/a.txt" and "partial" this gives a name like "/d/.a.txt.partial-1f3a". Staying in the
    // same folder keeps the later rename on one file system, and the random part keeps two runs
    // apart.
    return info.absolutePath() + u"/."_qs + info.fileName() + u'.' + QLatin1String(purpose) + u'-' + suffix;
}

// 0, or the errno of the failed rename. Never replaces an existing target.
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two codes lead to the fallback. Others, such as EEXIST or EXDEV, are the real
    // answer, and moveItem() depends on seeing EXDEV.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: test first, then rename.
    if (lexists(to))
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

void removeTree(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so without the second test a link to a folder would have the contents
    // of its target deleted.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// Copies one item by its own type and calls itself for the entries of a folder. It throws at the
// first failure and leaves what it has copied so far; copyThenRemove() clears that away.
void copyTree(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        throw FileError(FileError::Kind::copy, from);
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        // readlink() returns a length and writes no closing NUL, hence left(n) below. The link
        // text is copied as it is, so a relative link stays relative.
        const ssize_t n = ::readlink(source.constData(), target.data(), target.size());
        if (n < 0 || ::symlink(target.left(n).constData(), QFile::encodeName(to).constData()) != 0)
            throw FileError(FileError::Kind::copy, from);
    } else if (S_ISDIR(st.st_mode)) {
        if (!QDir().mkdir(to))
            throw FileError(FileError::Kind::createFolder, to);
        const QDir dir(from);
        // Hidden and System bring in dot files, dangling links and special files. Without them
        // such entries would be missing from the copy with no error, and the source would then be
        // deleted.
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names)
            copyTree(from + u'/' + name, to + u'/' + name);
    } else if (S_ISREG(st.st_mode)) {
        QFile file(from);
        if (!file.copy(to))
            throw FileError(FileError::Kind::copy, from);
    } else {
        throw FileError(FileError::Kind::copy, from);
    }
}

} // namespace

bool FileOps::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_qs && name != u".."_qs && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QString FileOps::canonicalPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    // Walk up to the deepest part that exists, resolve it, put the rest back.
    QString existing = clean;
    QString rest;
    // With "/a/link" pointing to "/b" and no "x" below it, "/a/link/x/y" gives up "y", then "x",
    // resolves "/a/link" to "/b" and returns "/b/x/y". canonicalFilePath() is empty for a path
    // that does not exist, which drives the walk.
    while (!existing.isEmpty()) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (!resolved.isEmpty())
            return rest.isEmpty() ? resolved : QDir::cleanPath(resolved + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        // At the leading slash there is no parent left with a link to resolve, so the cleaned path
        // is the answer.
        if (slash <= 0)
            break;
        const QString last = existing.mid(slash + 1);
        rest = rest.isEmpty() ? last : last + u'/' + rest;
        existing = existing.left(slash);
    }
    return clean;
}

bool FileOps::isInside(const QString &path, const QString &folder)
{
    const QString p = canonicalPath(path);
    QString f = canonicalPath(folder);
    // The closing slash keeps "/data/notes2" from counting as inside "/data/notes", and makes the
    // folder itself not inside itself.
    if (!f.endsWith(u'/'))
        f += u'/';
    return p.startsWith(f);
}

bool FileOps::exists(const QString &path)
{
    return lexists(path);
}

void FileOps::makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw FileError(FileError::Kind::createFolder, path);
}

void FileOps::writeAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // The target changes only in commit(). If an earlier part fails, the chain stops and QSaveFile
    // drops its temporary file when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw FileError(FileError::Kind::write, path);
}

void FileOps::moveToTrash(const QString &path)
{
    if (!lexists(path))
        throw FileError(FileError::Kind::notFound, path);
    if (!Trash::moveToTrash(path))
        throw FileError(FileError::Kind::trash, path);
}

void FileOps::moveItem(const QString &from, const QString &to)
{
    if (!lexists(from))
        throw FileError(FileError::Kind::notFound, from);
    const int error = renameNoReplace(from, to);
    if (error == 0)
        return;
    if (error == EXDEV) {
        copyThenRemove(from, to);
        return;
    }
    throw FileError(FileError::Kind::move, from);
}

void FileOps::moveReplacing(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile())
        throw FileError(FileError::Kind::notFound, from);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw FileError(FileError::Kind::move, from);
    // rename() cannot cross file systems, so the bytes are first brought next to the target. The
    // old file stays untouched until the second rename succeeds.
    const QString partial = hiddenSibling(to, "partial");
    QFile file(from);
    if (!file.copy(partial)) {
        QFile::remove(partial);
        throw FileError(FileError::Kind::copy, from);
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(partial);
        throw FileError(FileError::Kind::move, from);
    }
    // Comes last, when the new contents already stand under the target name.
    QFile::remove(from);
}

void FileOps::copyThenRemove(const QString &from, const QString &to)
{
    // Spares a long copy that could not be put in place. renameNoReplace() below still guards
    // against a target that turns up meanwhile.
    if (lexists(to))
        throw FileError(FileError::Kind::move, from);
    const QString partial = hiddenSibling(to, "partial");
    try {
        copyTree(from, partial);
    } catch (...) {
        removeTree(partial);
        throw;
    }
    if (const int error = renameNoReplace(partial, to)) {
        removeTree(partial);
        throw FileError(FileError::Kind::move, from);
    }
    // The copy is in place; take the source out of sight before removing it,
    // so that a removal that stops half-way never leaves a second, partial
    // record where the listing would find it.
    const QString aside = hiddenSibling(from, "moved");
    if (const int error = renameNoReplace(from, aside)) {
        // The source still has its own name here, so the copy is the one to go. It is first
        // renamed back to the hidden name and deleted only if that worked, so a half-deleted item
        // never shows under the target name.
        if (renameNoReplace(to, partial) == 0)
            removeTree(partial);
        throw FileError(FileError::Kind::move, from);
    }
    removeTree(aside);
}

} // namespace halvero
