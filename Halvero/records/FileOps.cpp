#include "records/FileOps.h"

#include "records/FileError.h"
#include "records/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace halvero {

namespace {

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
    return info.absolutePath() + u"/."_qs + info.fileName() + u'.' + QLatin1String(purpose) + u'-' + suffix;
}

// 0, or the errno of the failed rename. Never replaces an existing target.
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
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
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Hands the descriptor over, so that its close can be checked.
    int release() { return std::exchange(fd, -1); }
};

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies one regular file to a new name. The copy counts only once every
// byte has reached the disk: a full disk or a size limit often fails just
// the last write, or only the flush, and a copy taken as done then would
// stand in for the original with its end cut off.
void copyFileSynced(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const Descriptor in{::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat st;
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError(FileError::Kind::copy, from);
    Descriptor out{::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          st.st_mode & 07777)};
    if (out.fd < 0)
        throw FileError(FileError::Kind::copy, from);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError(FileError::Kind::copy, from);
        if (n == 0)
            break;
        if (!writeAll(out.fd, buffer.constData(), size_t(n)))
            throw FileError(FileError::Kind::copy, from);
        total += n;
    }
    // The file's dates go along: the free notes list by them.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    struct stat written;
    if (::fsync(out.fd) != 0 || ::fstat(out.fd, &written) != 0 || written.st_size != total || total != st.st_size)
        throw FileError(FileError::Kind::copy, from);
    if (::close(out.release()) != 0)
        throw FileError(FileError::Kind::copy, from);
}

// Makes a rename in the folder last through a power cut, before the source
// it replaces is removed. A file system that cannot sync folders is left
// as it is.
void syncFolder(const QString &folder)
{
    const Descriptor dir{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

void copyTree(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        throw FileError(FileError::Kind::copy, from);
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(source.constData(), target.data(), target.size());
        if (n < 0 || ::symlink(target.left(n).constData(), QFile::encodeName(to).constData()) != 0)
            throw FileError(FileError::Kind::copy, from);
    } else if (S_ISDIR(st.st_mode)) {
        if (!QDir().mkdir(to))
            throw FileError(FileError::Kind::createFolder, to);
        const QDir dir(from);
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names)
            copyTree(from + u'/' + name, to + u'/' + name);
    } else if (S_ISREG(st.st_mode)) {
        copyFileSynced(from, to);
    } else {
        throw FileError(FileError::Kind::copy, from);
    }
}

QByteArray readLink(const QString &path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
    return n < 0 ? QByteArray() : target.left(n);
}

// The place path leads to once every link on the way is followed, a
// dangling one too (where it points is where a write would land). Parts
// that do not exist are taken as written. Empty for a loop of links.
QString followLinks(const QString &path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    QStringList pending = QDir::cleanPath(absolute).split(u'/', Qt::SkipEmptyParts);
    QString done;
    bool missing = false;
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u"."_qs)
            continue;
        if (part == u".."_qs) {
            done.truncate(std::max<qsizetype>(done.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString next = done + u'/' + part;
        struct stat st;
        if (missing || ::lstat(QFile::encodeName(next).constData(), &st) != 0) {
            missing = true;
            done = next;
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (++hops > 40)
            return {};
        const QString target = QFile::decodeName(readLink(next));
        if (target.isEmpty())
            return {};
        if (target.startsWith(u'/'))
            done.clear();
        pending = target.split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return done.isEmpty() ? u"/"_qs : done;
}

bool below(const QString &path, const QString &root)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    return root == u"/"_qs ? path != root : path.startsWith(root + u'/');
}

// The random part QSaveFile and QTemporaryFile put after the name: six
// letters. A suffix of one case only is taken for the user's own
// ("note.md.backup") and left alone.
bool isTemporarySuffix(QStringView suffix)
{
    if (suffix.size() != 6)
        return false;
    bool upper = false, lower = false;
    for (const QChar c : suffix) {
        if (c >= u'A' && c <= u'Z')
            upper = true;
        else if ((c >= u'a' && c <= u'z'))
            lower = true;
        else if (!(c >= u'0' && c <= u'9'))
            return false;
    }
    return upper && lower;
}

void removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + u'.';
    const QByteArray encodedPrefix = QFile::encodeName(prefix);
    const QString folder = info.absolutePath();
    // Straight from the directory, as this runs before every write into
    // folders of a thousand notes; only the few names with the prefix are
    // decoded.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const time_t minuteAgo = ::time(nullptr) - 60;
    while (const dirent *entry = ::readdir(dir)) {
        if (::strncmp(entry->d_name, encodedPrefix.constData(), size_t(encodedPrefix.size())) != 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(prefix) || !isTemporarySuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < minuteAgo)
            ::unlink(path.constData());
    }
    ::closedir(dir);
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
    while (!existing.isEmpty()) {
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (!resolved.isEmpty())
            return rest.isEmpty() ? resolved : QDir::cleanPath(resolved + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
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
    // Unbuffered: a write that fails when the buffer is flushed at commit
    // (a full disk, a size limit) would otherwise go unnoticed, and commit
    // would put a cut-off file in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(data) != data.size()
        || !file.commit())
        throw FileError(FileError::Kind::write, path);
}

bool FileOps::staysInside(const QString &path, const QString &root)
{
    return below(followLinks(path), followLinks(root));
}

namespace {

// The link-free place a record write lands on; throws when it is no place
// for one.
QString recordTarget(const QString &path, const QString &root)
{
    const QString target = followLinks(path);
    if (!below(target, followLinks(root)))
        throw FileError(FileError::Kind::outsideRoot, path);
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(FileError::Kind::notRegular, path);
    return target;
}

} // namespace

void FileOps::checkRecordTarget(const QString &path, const QString &root)
{
    recordTarget(path, root);
}

void FileOps::writeRecord(const QString &path, const QByteArray &data, const QString &root)
{
    const QString target = recordTarget(path, root);
    removeStaleTemporaries(target);
    // Every link is resolved in target, so QSaveFile has none left to follow.
    writeAtomically(target, data);
}

QByteArray FileOps::readRecord(const QString &path, const QString &root, qint64 cap)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        throw FileError(FileError::Kind::notFound, path);
    const QString base = followLinks(root);
    if (!below(followLinks(path), base))
        throw FileError(FileError::Kind::outsideRoot, path);
    if (::stat(name.constData(), &st) != 0)
        throw FileError(FileError::Kind::notFound, path);
    if (!S_ISREG(st.st_mode))
        throw FileError(FileError::Kind::notRegular, path);
    if (st.st_size > cap)
        throw FileError(FileError::Kind::tooLarge, path);

    // The checks above name the file; these hold for what was opened, should
    // it have been swapped in between. O_NONBLOCK keeps a pipe from blocking
    // the open itself.
    const Descriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        throw FileError(FileError::Kind::read, path);
    if (::fstat(file.fd, &st) != 0)
        throw FileError(FileError::Kind::read, path);
    if (!S_ISREG(st.st_mode))
        throw FileError(FileError::Kind::notRegular, path);
    const QString opened = QFile::decodeName(readLink(u"/proc/self/fd/"_qs + QString::number(file.fd)));
    if (opened.startsWith(u'/') && !below(opened, base))
        throw FileError(FileError::Kind::outsideRoot, path);

    QByteArray data;
    data.resize(std::min<qint64>(st.st_size, cap) + 1);
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > cap)
                throw FileError(FileError::Kind::tooLarge, path);
            data.resize(std::min<qint64>(filled * 2 + 4096, cap + 1));
        }
        const ssize_t n = ::read(file.fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError(FileError::Kind::read, path);
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > cap)
        throw FileError(FileError::Kind::tooLarge, path);
    data.truncate(filled);
    return data;
}

void FileOps::moveToTrash(const QString &path)
{
    if (!lexists(path))
        throw FileError(FileError::Kind::notFound, path);
    if (!Trash::moveToTrash(path))
        throw FileError(FileError::Kind::trash, path);
}

void FileOps::moveItem(const QString &from, const QString &to, const CopyCheck &check)
{
    if (!lexists(from))
        throw FileError(FileError::Kind::notFound, from);
    const int error = renameNoReplace(from, to);
    if (error == 0)
        return;
    if (error == EXDEV) {
        copyThenRemove(from, to, check);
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
    const QString partial = hiddenSibling(to, "partial");
    try {
        copyFileSynced(from, partial);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(partial);
        throw FileError(FileError::Kind::move, from);
    }
    syncFolder(QFileInfo(to).absolutePath());
    QFile::remove(from);
}

void FileOps::copyThenRemove(const QString &from, const QString &to, const CopyCheck &check)
{
    if (lexists(to))
        throw FileError(FileError::Kind::move, from);
    const QString partial = hiddenSibling(to, "partial");
    try {
        copyTree(from, partial);
        if (check && !check(partial))
            throw FileError(FileError::Kind::copy, from);
    } catch (...) {
        removeTree(partial);
        throw;
    }
    if (const int error = renameNoReplace(partial, to)) {
        removeTree(partial);
        throw FileError(FileError::Kind::move, from);
    }
    syncFolder(QFileInfo(to).absolutePath());
    // The copy is in place; take the source out of sight before removing it,
    // so that a removal that stops half-way never leaves a second, partial
    // record where the listing would find it.
    const QString aside = hiddenSibling(from, "moved");
    if (const int error = renameNoReplace(from, aside)) {
        if (renameNoReplace(to, partial) == 0)
            removeTree(partial);
        throw FileError(FileError::Kind::move, from);
    }
    removeTree(aside);
}

void FileOps::copyFile(const QString &from, const QString &to)
{
    if (lexists(to))
        throw FileError(FileError::Kind::copy, from);
    try {
        copyFileSynced(from, to);
    } catch (...) {
        if (lexists(to))
            QFile::remove(to);
        throw;
    }
}

void FileOps::removeItem(const QString &path)
{
    removeTree(path);
}

namespace {

bool sameBytes(const QString &a, const QString &b, qint64 size)
{
    const Descriptor first{::open(QFile::encodeName(a).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    const Descriptor second{::open(QFile::encodeName(b).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (first.fd < 0 || second.fd < 0)
        return false;
    QByteArray x(1 << 16, Qt::Uninitialized), y(1 << 16, Qt::Uninitialized);
    const auto fill = [](int fd, QByteArray &buffer) {
        qsizetype filled = 0;
        while (filled < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + filled, size_t(buffer.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? qsizetype(-1) : filled;
            filled += n;
        }
        return filled;
    };
    for (qint64 left = size;;) {
        const qsizetype n = fill(first.fd, x);
        if (n < 0 || fill(second.fd, y) != n || std::memcmp(x.constData(), y.constData(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return left == 0;
        left -= n;
    }
}

} // namespace

bool FileOps::sameContents(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0 || ::lstat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT))
        return false;
    if (S_ISREG(sa.st_mode))
        return sa.st_size == sb.st_size && sameBytes(a, b, sa.st_size);
    if (S_ISLNK(sa.st_mode))
        return readLink(a) == readLink(b);
    if (!S_ISDIR(sa.st_mode))
        return false;
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList names = QDir(a).entryList(filter, QDir::Name);
    if (names != QDir(b).entryList(filter, QDir::Name))
        return false;
    return std::all_of(names.cbegin(), names.cend(),
                       [&](const QString &name) { return sameContents(a + u'/' + name, b + u'/' + name); });
}

QSet<QString> FileOps::namesIgnoringCase(const QString &folder)
{
    QSet<QString> names;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names.insert(name.toCaseFolded());
    return names;
}

void FileOps::removeMoveLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder(info.absolutePath());
    for (const char *purpose : {"partial", "moved"}) {
        const QString prefix = u'.' + info.fileName() + u'.' + QLatin1String(purpose) + u'-';
        for (const QString &name :
             folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (name.startsWith(prefix))
                removeTree(folder.filePath(name));
        }
    }
}

} // namespace halvero
