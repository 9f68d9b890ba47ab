#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

namespace vellora {

// Decoded pictures of local files, shared by thumbnails, image blocks and
// the enlarged view. Keyed by path and modification time, so a replaced file
// is decoded afresh and never shown stale.
namespace ImageCache {

// The cache holds at most this many megabytes of pixels; the least recently
// used pictures go first.
constexpr int capacityMB = 256;

// The picture of a local file; a null image when it cannot be read (nothing
// is kept then, so the next call tries again).
QImage image(const QUrl &url);
// The key of a file version.
QString key(const QString &path, double modifiedSeconds);
void clear();

} // namespace ImageCache
} // namespace vellora
