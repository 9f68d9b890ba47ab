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

// A size brought within bounds, its proportions kept; never enlarged.
QSize fitted(QSize size, QSize bounds)
{
    if (!bounds.isValid() || (size.width() <= bounds.width() && size.height() <= bounds.height()))
        return size;
    return size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage scaledWithin(const QImage &image, QSize bounds)
{
    const QSize size = fitted(image.size(), bounds);
    return size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool isHeif(const QByteArray &head)
{
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()))
        == heif_filetype_yes_supported;
}

// The primary picture of HEIF data with its header read; no handle when the
// data holds none, or one of more pixels than the limit allows. Reads from
// the data, which must outlive it.
struct HeifPicture {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{nullptr, heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr,
                                                                                     heif_image_handle_release};
    bool tooLarge = false; // a picture whose header states more pixels than the limit

    explicit HeifPicture(const QByteArray &data) : context(heif_context_alloc(), heif_context_free)
    {
        if (!context
            || heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()),
                                                          nullptr)
                       .code
                   != heif_error_Ok)
            return;
        heif_image_handle *raw = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok)
            return;
        handle.reset(raw);
        if (!fitsLimit(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw))) {
            handle.reset();
            tooLarge = true;
        }
    }

    // As shown: libheif states the size with the file's rotation applied.
    QSize size() const
    {
        return handle ? QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()))
                      : QSize();
    }
};

QImage decodeHeif(const QByteArray &data)
{
    const HeifPicture picture(data);
    if (!picture.handle)
        return {};
    heif_image *rawImage = nullptr;
    if (heif_decode_image(picture.handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code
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

// A reader of the device that turns pictures upright, under the limit.
std::unique_ptr<QImageReader> readerOf(QIODevice *device)
{
    // Set once: the limit is one process-wide value, and decodes run on
    // several threads.
    static const bool limited = (QImageReader::setAllocationLimit(allocationLimitMB), true);
    Q_UNUSED(limited);
    auto reader = std::make_unique<QImageReader>(device);
    reader->setAutoTransform(true);
    return reader;
}

bool turned(const QImageReader &reader)
{
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}

QImage decodeWithReader(QIODevice *device, QSize bounds)
{
    const std::unique_ptr<QImageReader> reader = readerOf(device);
    // Not every format's reader applies the allocation limit before it
    // starts on the pixels; the header is read either way.
    const QSize stated = reader->size();
    if (stated.isValid()) {
        if (!fitsLimit(stated.width(), stated.height()))
            return {};
        // The reader scales the picture as stored, before turning it upright.
        const QSize shown = turned(*reader) ? stated.transposed() : stated;
        const QSize target = fitted(shown, bounds);
        if (target != shown)
            reader->setScaledSize(turned(*reader) ? target.transposed() : target);
    }
    return scaledWithin(reader->read(), bounds);
}

QSize sizeWithReader(QIODevice *device)
{
    const std::unique_ptr<QImageReader> reader = readerOf(device);
    QSize size = reader->size();
    // A format whose header does not tell is decoded to learn it; one that
    // does not decode has no size (a null picture's is 0 × 0, which counts as
    // valid).
    if (!size.isValid()) {
        const QImage image = reader->read();
        return image.isNull() ? QSize() : image.size();
    }
    if (!fitsLimit(size.width(), size.height()))
        return {};
    return turned(*reader) ? size.transposed() : size;
}

// Opens a regular file of a picture's size at most. Opening a pipe waits for
// a writer and reading a device may never end: O_NONBLOCK keeps the open from
// waiting, and the type is checked on what was opened, should the name have
// been swapped since anyone looked.
enum class Opened { no, yes, tooLarge };

Opened openFile(const QString &path, QFile &file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Opened::no;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Opened::no;
    }
    // A picture is far smaller than the pixels it may decode to; a larger
    // file is refused before any reader looks for its header, which in a
    // file that only begins like a picture can take reading all of it.
    return st.st_size <= limitBytes ? Opened::yes : Opened::tooLarge;
}

bool openPicture(const QString &path, QFile &file)
{
    return openFile(path, file) == Opened::yes;
}

} // namespace

QImage decodeFile(const QString &path, QSize bounds)
{
    QFile file;
    if (!openPicture(path, file))
        return {};
    // HEIF files are boxes that libheif reads from memory.
    if (isHeif(file.peek(64)))
        return scaledWithin(decodeHeif(file.readAll()), bounds);
    return decodeWithReader(&file, bounds);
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
    return decodeWithReader(&buffer, {});
}

QSize sizeOfFile(const QString &path)
{
    QFile file;
    if (!openPicture(path, file))
        return {};
    if (isHeif(file.peek(64)))
        return HeifPicture(file.readAll()).size();
    return sizeWithReader(&file);
}

bool exceedsLimit(const QString &path)
{
    QFile file;
    switch (openFile(path, file)) {
    case Opened::no:
        return false;
    case Opened::tooLarge:
        return true;
    case Opened::yes:
        break;
    }
    if (isHeif(file.peek(64)))
        return HeifPicture(file.readAll()).tooLarge;
    const QSize stated = readerOf(&file)->size();
    return stated.isValid() && !fitsLimit(stated.width(), stated.height());
}

QSize sizeOfData(const QByteArray &data)
{
    if (data.size() > limitBytes)
        return {};
    if (isHeif(data.left(64)))
        return HeifPicture(data).size();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return sizeWithReader(&buffer);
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
