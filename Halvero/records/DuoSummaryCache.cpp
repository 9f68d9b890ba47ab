#include "records/DuoSummaryCache.h"

#include <QCborArray>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryFile>

#include <limits>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

// A change of the summary rules changes this, and every kept file is then
// simply of another format.
constexpr char magic[] = "VDSUM02\n";
constexpr qsizetype magicSize = sizeof magic - 1;
constexpr qsizetype digestSize = 32;
// Far above a file of a few thousand notes; a larger one is not ours.
constexpr qint64 fileCap = 64 * 1024 * 1024;
constexpr qint64 noDate = std::numeric_limits<qint64>::min();

// A file changed within this long before it was read may change again
// within the same tick of its file system's clock (two seconds on FAT)
// and keep its status.
constexpr time_t settleSeconds = 2;

bool same(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

qint64 dateValue(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : noDate;
}

QDateTime dateOf(qint64 value)
{
    return value == noDate ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value);
}

QByteArray digest(QByteArrayView payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

enum Field {
    name, device, inode, size, modifiedSec, modifiedNsec, changedSec, changedNsec,
    title, excerpt, modifiedDate, createdDate, words, isArticle, fieldCount
};

} // namespace

bool FileStamp::operator==(const FileStamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified)
        && same(changed, other.changed);
}

bool FileStamp::settled() const
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return changed.tv_sec + settleSeconds < now.tv_sec && modified.tv_sec + settleSeconds < now.tv_sec;
}

void DuoSummaryCache::keepIn(const QString &file, const QString &root)
{
    const QMutexLocker locker(&m_lock);
    m_file = file;
    m_root = root;
    m_loaded = false;
    m_stored.clear();
}

DuoSummaryCache::Entries DuoSummaryCache::entries()
{
    const QMutexLocker locker(&m_lock);
    if (!m_loaded && !m_file.isEmpty()) {
        m_loaded = true;
        // Only a regular file: a pipe put in its place would block the
        // listing for ever, a device would never end.
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        QFile file;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > fileCap))
            ::close(fd);
        else if (fd >= 0)
            file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (file.isOpen()) {
            if (std::optional<Entries> stored = decode(file.read(fileCap), m_root)) {
                for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
                    m_stored.insert(it.key(), it->stamp);
                    // What this process read itself is at least as new.
                    if (!m_entries.contains(it.key()))
                        m_entries.insert(it.key(), *it);
                }
            }
        }
    }
    return m_entries;
}

void DuoSummaryCache::update(Entries kept, const QSet<QString> &listed)
{
    const QMutexLocker locker(&m_lock);
    m_entries = std::move(kept);
    if (m_file.isEmpty())
        return;
    bool changed = false;
    for (auto it = m_entries.cbegin(); it != m_entries.cend() && !changed; ++it) {
        const auto stored = m_stored.constFind(it.key());
        changed = stored == m_stored.cend() || !(*stored == it->stamp);
    }
    for (auto it = m_stored.cbegin(); it != m_stored.cend() && !changed; ++it)
        changed = !listed.contains(it.key());
    // An entry left out because its note was read too soon after a change
    // stays in the file meanwhile: its stamp no longer matches the note.
    if (!changed)
        return;
    write(encode(m_root, m_entries));
    m_stored.clear();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        m_stored.insert(it.key(), it->stamp);
}

void DuoSummaryCache::write(const QByteArray &bytes) const
{
    // The summaries hold titles and excerpts of private notes: the folder
    // is the user's alone, as is the file (a temporary file is 0600).
    const QFileInfo info(m_file);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (!QDir().mkpath(info.absolutePath()))
        return;
    // A summary folder that is a link leads somewhere else: the summaries
    // are not written there, nor is that folder's mode changed.
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    ::chmod(folder.constData(), 0700);
    QTemporaryFile temporary(info.absolutePath() + u"/.summaries-XXXXXX"_s);
    temporary.setAutoRemove(true);
    if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush())
        return;
    // Not synced to disk: a torn file after a crash fails its digest and is
    // only rebuilt.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(m_file).constData()) == 0)
        temporary.setAutoRemove(false);
}

QByteArray DuoSummaryCache::encode(const QString &root, const Entries &entries)
{
    QByteArray payload;
    {
        QCborStreamWriter cbor(&payload);
        cbor.startArray(2);
        cbor.append(root);
        cbor.startArray(quint64(entries.size()));
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const FileStamp &s = it->stamp;
            const DuoNote &n = it->note;
            cbor.startArray(fieldCount);
            cbor.append(it.key());
            // Device and inode numbers are unsigned 64-bit; their bits go
            // through the signed integers as they are.
            cbor.append(qint64(s.device));
            cbor.append(qint64(s.inode));
            cbor.append(qint64(s.size));
            cbor.append(qint64(s.modified.tv_sec));
            cbor.append(qint64(s.modified.tv_nsec));
            cbor.append(qint64(s.changed.tv_sec));
            cbor.append(qint64(s.changed.tv_nsec));
            cbor.append(n.title);
            cbor.append(n.excerpt);
            cbor.append(dateValue(n.modified));
            cbor.append(dateValue(n.created));
            cbor.append(qint64(n.words));
            cbor.append(n.isArticle);
            cbor.endArray();
        }
        cbor.endArray();
        cbor.endArray();
    }
    return QByteArray(magic, magicSize) + digest(payload) + payload;
}

std::optional<DuoSummaryCache::Entries> DuoSummaryCache::decode(const QByteArray &bytes, const QString &root)
{
    if (bytes.size() < magicSize + digestSize || !bytes.startsWith(QByteArrayView(magic, magicSize)))
        return std::nullopt;
    const QByteArrayView payload = QByteArrayView(bytes).sliced(magicSize + digestSize);
    if (digest(payload) != QByteArrayView(bytes).sliced(magicSize, digestSize))
        return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(payload.toByteArray(), &error);
    if (error.error != QCborError::NoError || !value.isArray())
        return std::nullopt;
    const QCborArray top = value.toArray();
    if (top.size() != 2 || top.at(0).toString() != root || !top.at(1).isArray())
        return std::nullopt;
    Entries entries;
    const QCborArray list = top.at(1).toArray();
    entries.reserve(list.size());
    for (const QCborValue &item : list) {
        const QCborArray f = item.toArray();
        if (!item.isArray() || f.size() != fieldCount)
            return std::nullopt;
        for (int i : {int(name), int(title), int(excerpt)})
            if (!f.at(i).isString())
                return std::nullopt;
        for (int i = device; i <= changedNsec; ++i)
            if (!f.at(i).isInteger())
                return std::nullopt;
        if (!f.at(modifiedDate).isInteger() || !f.at(createdDate).isInteger() || !f.at(words).isInteger()
            || !f.at(isArticle).isBool() || f.at(name).toString().isEmpty())
            return std::nullopt;
        Entry entry;
        entry.stamp.device = dev_t(f.at(device).toInteger());
        entry.stamp.inode = ino_t(f.at(inode).toInteger());
        entry.stamp.size = off_t(f.at(size).toInteger());
        entry.stamp.modified = {time_t(f.at(modifiedSec).toInteger()), long(f.at(modifiedNsec).toInteger())};
        entry.stamp.changed = {time_t(f.at(changedSec).toInteger()), long(f.at(changedNsec).toInteger())};
        const QString id = f.at(name).toString();
        entry.note = {id,
                      f.at(title).toString(),
                      f.at(excerpt).toString(),
                      dateOf(f.at(modifiedDate).toInteger()),
                      dateOf(f.at(createdDate).toInteger()),
                      int(f.at(words).toInteger()),
                      f.at(isArticle).toBool()};
        entries.insert(id, std::move(entry));
    }
    return entries;
}

} // namespace halvero
