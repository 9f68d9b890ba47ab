#include "Writing/ImageCache.h"

#include "Platform/ImageDecoder.h"

#include <QCache>
#include <QFileInfo>
#include <QLocale>

namespace vellora::ImageCache {

namespace {

QCache<QString, QImage> &cache()
{
    static QCache<QString, QImage> images(capacityMB * 1024); // cost in kilobytes
    return images;
}

} // namespace

QString key(const QString &path, double modifiedSeconds)
{
    return path + u'#' + QString::number(modifiedSeconds, 'g', QLocale::FloatingPointShortest);
}

QImage image(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const double seconds = modified.isValid() ? double(modified.toMSecsSinceEpoch()) / 1000 : 0;
    const QString k = key(path, seconds);
    if (const QImage *hit = cache().object(k))
        return *hit;
    QImage decoded = ImageDecoder::decodeFile(path);
    if (decoded.isNull())
        return {};
    cache().insert(k, new QImage(decoded), std::max<qsizetype>(1, decoded.sizeInBytes() / 1024));
    return decoded;
}

void clear()
{
    cache().clear();
}

} // namespace vellora::ImageCache
