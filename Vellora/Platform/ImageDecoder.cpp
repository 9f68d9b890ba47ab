#include "Platform/ImageDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace vellora::ImageDecoder {

namespace {

bool isHeif(const QByteArray &head)
{
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()))
        == heif_filetype_yes_supported;
}

QImage decodeHeif(const QByteArray &data)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return {};
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                     heif_image_handle_release);
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || width * height * 4 > qint64(allocationLimitMB) * 1024 * 1024)
        return {};
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return {};
    // Copied, since the plane belongs to the decoded image released below.
    return QImage(pixels, w, h, stride, QImage::Format_RGBA8888).copy();
}

QImage decodeWithReader(QIODevice *device)
{
    QImageReader::setAllocationLimit(allocationLimitMB);
    QImageReader reader(device);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

QImage decodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.peek(64);
    if (isHeif(head)) {
        // HEIF files are boxes that libheif reads from memory.
        if (file.size() > qint64(allocationLimitMB) * 1024 * 1024)
            return {};
        return decodeHeif(file.readAll());
    }
    return decodeWithReader(&file);
}

QImage decodeData(const QByteArray &data)
{
    if (isHeif(data.left(64)))
        return decodeHeif(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return decodeWithReader(&buffer);
}

} // namespace vellora::ImageDecoder
