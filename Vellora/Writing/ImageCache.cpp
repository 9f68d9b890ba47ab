/*
 * Turns a URL into a file version and serves its decoded picture from one shared store. find()
 * stops at the lookup; request() queues the caller under the version's key, and decoded() later
 * stores the picture and answers the whole queue; image() decodes on the calling thread. The store
 * is read and changed under its mutex, which image() releases while it decodes so that a slow file
 * does not hold up other readers.
 */
#include "Writing/ImageCache.h"

#include "Platform/ImageDecoder.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <optional>

namespace vellora::ImageCache {

namespace {

// What a link names, as far as the file system tells without opening it.
struct Source {
    Lookup::State state = Lookup::State::missing; // undecoded for a regular file
    QString path;                                 // canonical
    QString key;
};

Source source(const QUrl &url)
{
    Source found;
    if (!url.isLocalFile())
        return found;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return found;
    // isFile() follows links and is true for regular files only.
    if (!info.isFile()) {
        found.state = Lookup::State::notAFile;
        return found;
    }
    // The canonical path is empty when the file vanished after the checks above; the state then
    // stays missing.
    found.path = info.canonicalFilePath();
    if (found.path.isEmpty())
        return found;
    found.state = Lookup::State::undecoded;
    found.key = key(found.path, info.size(), info.lastModified().toMSecsSinceEpoch());
    return found;
}

struct Entry {
    QImage image;
    qint64 cost = 0;
    // The store's clock at the last insert or hit; the smallest value is the least recently used.
    quint64 used = 0;
};

struct Waiter {
    // Becomes null when the context is destroyed, which is how a waiter is recognised as gone.
    QPointer<QObject> context;
    std::function<void(QImage)> done;
};

struct Store {
    // Guards all the fields below. The methods do not lock it themselves: the caller must already
    // hold it, and locking it twice on one thread would deadlock.
    QMutex mutex;
    QHash<QString, Entry> entries;    // by key
    QHash<QString, QString> versions; // canonical path → key of its entry
    // A key is present exactly while its decode is under way.
    QHash<QString, QList<Waiter>> pending;
    QSet<QString> failed;   // keys whose decode on request failed
    QSet<QString> tooLarge; // of those, the ones refused for their size
    // The sum of the costs in entries, in bytes; each insertion and removal has to adjust it.
    qint64 cost = 0;
    quint64 clock = 0;

    void remove(const QString &key)
    {
        // Finding nothing is normal: evict() leaves versions as it is, so that map can name a key
        // already dropped.
        const auto it = entries.constFind(key);
        if (it == entries.constEnd())
            return;
        cost -= it->cost;
        entries.erase(it);
    }

    void insert(const Source &source, const QImage &image)
    {
        // An older version of the file is of no use any more.
        if (const QString older = versions.value(source.path); !older.isEmpty() && older != source.key)
            remove(older);
        // Without this, storing a key twice would replace the entry but count its bytes twice.
        remove(source.key);
        const qint64 bytes = image.sizeInBytes();
        entries.insert(source.key, Entry{image, bytes, ++clock});
        versions.insert(source.path, source.key);
        cost += bytes;
        evict(source.key);
    }

    void evict(const QString &keep, qint64 capacity = qint64(capacityMB) << 20)
    {
        // Each round scans for the least recently used picture whose pixels no other QImage
        // shares. If there is none, it gives up and cost stays above the capacity.
        while (cost > capacity) {
            auto oldest = entries.end();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it.key() != keep && it->image.isDetached() && (oldest == entries.end() || it->used < oldest->used))
                    oldest = it;
            if (oldest == entries.end())
                return;
            cost -= oldest->cost;
            entries.erase(oldest);
        }
    }

    std::optional<QImage> hit(const QString &key)
    {
        const auto it = entries.find(key);
        if (it == entries.end())
            return std::nullopt;
        it->used = ++clock;
        return it->image;
    }
};

Store &store()
{
    static Store shared;
    return shared;
}

void deliver(const QPointer<QObject> &context, std::function<void(QImage)> done, const QImage &image)
{
    if (!context)
        return;
    // Queued even when the answer is already known: request() calls this with the mutex held, and
    // a callback run at once could call find() and deadlock.
    QMetaObject::invokeMethod(
        context.data(), [done = std::move(done), image] { done(image); }, Qt::QueuedConnection);
}

// On the main thread, when the decode of source ended.
void decoded(const Source &source, const QImage &image)
{
    Store &cache = store();
    QList<Waiter> waiters;
    {
        QMutexLocker lock(&cache.mutex);
        waiters = cache.pending.take(source.key);
        if (image.isNull()) {
            // Remembered, so that a view repainting on the answer does not ask
            // again and again; a changed file has a new key and is tried anew.
            if (cache.failed.size() > 4096) {
                cache.failed.clear();
                cache.tooLarge.clear();
            }
            cache.failed.insert(source.key);
        } else {
            cache.insert(source, image);
        }
    }
    // Runs after the lock is released, because a callback may use the cache again. The context is
    // tested at each turn, since an earlier callback may have destroyed a later one.
    for (Waiter &waiter : waiters)
        if (waiter.context)
            waiter.done(image);
}

} // namespace

QString key(const QString &canonicalPath, qint64 bytes, qint64 modifiedMs)
{
    // For example, /p/a.png with 2048 bytes, modified at 5000 ms, gives "/p/a.png#2048#5000".
    return canonicalPath + u'#' + QString::number(bytes) + u'#' + QString::number(modifiedMs);
}

Lookup find(const QUrl &url)
{
    const Source found = source(url);
    if (found.state != Lookup::State::undecoded)
        return {found.state, {}};
    Store &cache = store();
    QMutexLocker lock(&cache.mutex);
    if (const std::optional<QImage> image = cache.hit(found.key))
        return {Lookup::State::ready, *image};
    if (cache.failed.contains(found.key))
        return {cache.tooLarge.contains(found.key) ? Lookup::State::tooLarge : Lookup::State::failed, {}};
    return {Lookup::State::undecoded, {}};
}

void request(const QUrl &url, QObject *context, std::function<void(QImage)> done)
{
    const Source found = source(url);
    if (found.state != Lookup::State::undecoded)
        return deliver(context, std::move(done), {});
    Store &cache = store();
    QMutexLocker lock(&cache.mutex);
    if (const std::optional<QImage> image = cache.hit(found.key))
        return deliver(context, std::move(done), *image);
    if (cache.failed.contains(found.key))
        return deliver(context, std::move(done), {});
    // Must be read before the next line, where operator[] creates the key.
    const bool started = cache.pending.contains(found.key);
    cache.pending[found.key].append(Waiter{context, std::move(done)});
    if (started)
        return;
    ImageDecoder::decodeLater(
        [found] {
            QImage image = ImageDecoder::decodeFile(found.path);
            // Why a picture failed is told to whoever shows its placeholder.
            if (image.isNull() && ImageDecoder::exceedsLimit(found.path)) {
                Store &cache = store();
                QMutexLocker lock(&cache.mutex);
                // find() looks here only for keys in failed, which decoded() fills afterwards, so
                // the reason is in place first.
                cache.tooLarge.insert(found.key);
            }
            return image;
        },
        [found](const QImage &image) { decoded(found, image); });
}

QImage image(const QUrl &url)
{
    const Source found = source(url);
    if (found.state != Lookup::State::undecoded)
        return {};
    Store &cache = store();
    {
        QMutexLocker lock(&cache.mutex);
        if (const std::optional<QImage> image = cache.hit(found.key))
            return *image;
    }
    const QImage decoded = ImageDecoder::decodeFile(found.path);
    if (decoded.isNull())
        return {};
    QMutexLocker lock(&cache.mutex);
    // Another reader may have been quicker: its picture is the one shared.
    if (const std::optional<QImage> image = cache.hit(found.key))
        return *image;
    cache.insert(found, decoded);
    return decoded;
}

void trim(int keepMB)
{
    Store &cache = store();
    QMutexLocker lock(&cache.mutex);
    // A negative keepMB counts as 0. Widening before the shift matters: 2048 << 20 is 2^31, too
    // large for a 32-bit int.
    cache.evict({}, qint64(std::max(keepMB, 0)) << 20);
}

void clear()
{
    // The pending lists are kept: decodes still running need them to answer their waiters.
    Store &cache = store();
    QMutexLocker lock(&cache.mutex);
    cache.entries.clear();
    cache.versions.clear();
    cache.failed.clear();
    cache.tooLarge.clear();
    cache.cost = 0;
}

} // namespace vellora::ImageCache
