#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace vellora {

// Decoded pictures of local files, shared by thumbnails, image blocks, the
// enlarged view and the PDF export. An entry belongs to the file itself: its
// canonical path (so every spelling of a link, and every link to the file,
// meets in one entry and one decoded picture), its size and its modification
// time (so a replaced file is decoded afresh and never shown stale). Only
// regular files are read; a link to a pipe, a device or a folder is refused
// without opening it.
//
// Views ask without waiting: find() tells what is held, request() decodes on
// a worker thread. The PDF export calls image(), which decodes in place.
namespace ImageCache {

// Pictures that only the cache still holds are dropped, least recently used
// first, once the cache holds more than this many megabytes of pixels. A
// picture a view still shows stays: dropping it would free nothing, and the
// next view of the file shares it. The bound keeps a page's pictures at
// hand for going back to it, not a whole library's: a photograph of a
// phone's camera alone decodes to some 48 MB.
constexpr int capacityMB = 64;

struct Lookup {
    enum class State {
        ready,     // image holds the picture
        undecoded, // a readable file the cache has not decoded (yet)
        failed,    // this version of the file did not decode
        tooLarge,  // this version of the file was refused for its size
        notAFile,  // a pipe, device, folder or the like
        missing,   // no such file, or not a local file
    };
    State state = State::missing;
    QImage image;
};

// What the cache holds for url; never opens the file.
Lookup find(const QUrl &url);
// Decodes url on a worker thread, once for everyone who asks meanwhile.
// From the main thread; `done` runs there later with the picture or a null
// image, and not at all once context is gone.
void request(const QUrl &url, QObject *context, std::function<void(QImage)> done);
// The picture of a local file, decoded here when the cache does not hold it;
// a null image when it cannot be read (nothing kept then, so the next call
// tries again). Any thread.
QImage image(const QUrl &url);

// The key of a file version.
QString key(const QString &canonicalPath, qint64 bytes, qint64 modifiedMs);
void clear();
// Drops pictures only the cache holds, least recently used first, until it
// holds no more than keepMB megabytes; for when views that showed pictures
// have gone (a page left, a window closed), since adding a picture is the
// only other moment the bound is applied.
void trim(int keepMB = capacityMB);

} // namespace ImageCache
} // namespace vellora
