#include "Platform/ImageDecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>

#include <libheif/heif.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace vellora::ImageDecoder {

namespace {

constexpr qint64 limitBytes = qint64(allocationLimitMB) * 1024 * 1024;

// The pixels a header states, weighed before a reader is let at them.
bool fitsLimit(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height * 4 <= limitBytes;
}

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
    if (!fitsLimit(width, height))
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
    // Set once: the limit is one process-wide value, and decodes run on
    // several threads.
    static const bool limited = (QImageReader::setAllocationLimit(allocationLimitMB), true);
    Q_UNUSED(limited);
    QImageReader reader(device);
    reader.setAutoTransform(true);
    // Not every format's reader applies the allocation limit before it
    // starts on the pixels; the header is read either way.
    if (const QSize stated = reader.size(); stated.isValid() && !fitsLimit(stated.width(), stated.height()))
        return {};
    return reader.read();
}

} // namespace

QImage decodeFile(const QString &path)
{
    // Opening a pipe waits for a writer and reading a device may never end:
    // O_NONBLOCK keeps the open from waiting, and the type is checked on what
    // was opened, should the name have been swapped since anyone looked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // A picture is far smaller than the pixels it may decode to; a larger
    // file is refused before any reader looks for its header, which in a
    // file that only begins like a picture can take reading all of it.
    if (st.st_size > limitBytes)
        return {};
    // HEIF files are boxes that libheif reads from memory.
    if (isHeif(file.peek(64)))
        return decodeHeif(file.readAll());
    return decodeWithReader(&file);
}

QImage decodeData(const QByteArray &data)
{
    if (data.size() > limitBytes)
        return {};
    if (isHeif(data.left(64)))
        return decodeHeif(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return decodeWithReader(&buffer);
}

void decodeLater(std::function<QImage()> decode, std::function<void(QImage)> done)
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(2);
        return threads;
    }();
    pool->start([decode = std::move(decode), done = std::move(done)]() mutable {
        QImage image = decode();
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [done = std::move(done), image = std::move(image)] { done(image); }, Qt::QueuedConnection);
    });
}

} // namespace vellora::ImageDecoder
