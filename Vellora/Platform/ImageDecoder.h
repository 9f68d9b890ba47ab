#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vellora {

// Pictures from files and downloads: the formats of Qt's image plugins
// (WebP and TIFF included) and HEIC/HEIF through libheif, never more pixels
// than the allocation limit allows. A picture that cannot be decoded is a
// null image.
namespace ImageDecoder {

// The most a decoded picture may take, in megabytes.
constexpr int allocationLimitMB = 256;

QImage decodeFile(const QString &path);
QImage decodeData(const QByteArray &data);

} // namespace ImageDecoder
} // namespace vellora
