#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace vellora {

// Pictures from files and downloads: the formats of Qt's image plugins
// (WebP and TIFF included) and HEIC/HEIF through libheif, never more pixels
// than the allocation limit allows. A picture that cannot be decoded is a
// null image. Any thread.
//
// Before any pixel is read, a source is weighed by what it costs to read:
// a file or download larger than the allocation limit, or whose header
// states more pixels than the limit allows, is refused in whatever format.
// A reader given a huge file that only begins like a picture would otherwise
// scan all of it for the marker that never comes.
namespace ImageDecoder {

// The most a decoded picture may take, in megabytes; also the most bytes a
// picture's source may have.
constexpr int allocationLimitMB = 256;

// Reads regular files only: a pipe or a device is refused without waiting.
// A valid `bounds` decodes the picture no larger than fits in it, its
// proportions kept (JPEG decodes at the smaller size directly); a picture
// already smaller keeps its size.
QImage decodeFile(const QString &path, QSize bounds = {});
QImage decodeData(const QByteArray &data);

// The size a picture shows at, its stored orientation applied, as its header
// states it; invalid when the source is no picture the decoders would take.
// Decodes only where a format's header does not tell.
QSize sizeOfFile(const QString &path);
QSize sizeOfData(const QByteArray &data);
// Whether a regular file is refused for what it would cost: more bytes, or a
// header stating more pixels, than the limit allows. Reads the header only.
bool exceedsLimit(const QString &path);

// Runs decode on a worker thread kept for pictures and hands its picture to
// done on the main thread. Two decode at a time, so that a page of large
// pictures neither takes every core nor holds every picture's pixels at once.
void decodeLater(std::function<QImage()> decode, std::function<void(QImage)> done);

} // namespace ImageDecoder
} // namespace vellora
