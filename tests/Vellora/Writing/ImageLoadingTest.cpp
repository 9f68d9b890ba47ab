/*
 * Takes pictures from real files, pipes and loopback servers through decoding, caching, fetching
 * and display, and checks the failures as closely as the successes. ImageDecoder turns a file into
 * a QImage, ImageCache shares the result, MDImageView shows it or a placeholder, and
 * RemoteImageLoader fetches over HTTP. The cache is reached through static calls and outlives a
 * single test, so tests that depend on what it holds clear it first. Qt Test runs a _data function
 * before the test of the same name, which then fetches one row at a time. Late results are awaited
 * with QTRY macros, which keep the event loop turning meanwhile.
 */
#include "Writing/ImageCache.h"
#include "Writing/MDImageView.h"
#include "Platform/ImageDecoder.h"
#include "Platform/RemoteImageLoader.h"
#include "records/DuoNotes.h"
#include "BytesRead.h"
#include "FloodServer.h"
#include "PeakMemory.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <libheif/heif.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// One flat colour lets a test judge the decoded picture by a single pixel. The default 40 × 30 is
// the size remoteLoads expects back.
QImage filled(QColor color, int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Encodes into memory by way of a QBuffer, so server replies need no file. PNG is the default
// because it is lossless; the oversized rows ask for JPEG and BMP, whose headers they cut or
// patch.
QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Answers each connection with what `answer` says for the request path;
// "stall" answers nothing.
class TinyServer : public QTcpServer {
public:
    // Set this before the first request arrives: calling an empty std::function throws.
    std::function<QByteArray(const QByteArray &path)> answer;

    TinyServer()
    {
        // No port is named, so the system picks a free one, which url() reads back through
        // serverPort().
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // "GET /ok.png HTTP/1.1" split at the spaces has the path at index 1. value()
                    // gives an empty array when there is no such part, where indexing would run
                    // out of range.
                    const QByteArray path = request.split(' ').value(1);
                    const QByteArray reply = answer(path);
                    // The connection stays open and silent, so it is left to the client's timeout
                    // to end the request.
                    if (reply == "stall")
                        return;
                    socket->write(reply);
                    // Closing waits until the written bytes have gone out, so a 30 MB body is not
                    // cut off here. For a reply without Content-Length the close also marks the
                    // end of the body.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString &path) const { return QUrl(u"http://127.0.0.1:%1%2"_s.arg(serverPort()).arg(path)); }
};

// The length is counted from the body, so the two cannot disagree. Extra headers must each end in
// their own line break, because the Connection header follows directly.
QByteArray http(const QByteArray &status, const QByteArray &body, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra
        + "Connection: close\r\n\r\n" + body;
}

} // namespace

// Lets the framing travel through addColumn and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(FloodServer::Framing)

class ImageLoadingTest : public QObject {
    Q_OBJECT

private slots:
    void cacheDecodesANewerFileAfresh();
    void cacheKeepsNothingForUnreadableFiles();
    void heicDecodes();
    void oversizedPicturesAreRefusedUnread_data();
    void oversizedPicturesAreRefusedUnread();
    void remoteLoads_data();
    void remoteLoads();
    void remoteRefusesLocalHostsByDefault();
    void endlessPictureKeepsMemoryBoundedWhileTheAppIsBusy_data();
    void endlessPictureKeepsMemoryBoundedWhileTheAppIsBusy();
    void everySpellingOfOneFileSharesOneDecodedPicture();
    void trimDropsOnlyPicturesNoViewShows();
    void linksToWhatIsNotAFileNeverBlock_data();
    void linksToWhatIsNotAFileNeverBlock();
    void localPicturesDecodeOffTheWindowThread();
};

void ImageLoadingTest::cacheDecodesANewerFileAfresh()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"白板.png"_s);
    filled(Qt::red).save(path);
    const QUrl url = QUrl::fromLocalFile(path);
    QCOMPARE(ImageCache::image(url).pixelColor(0, 0), QColor(Qt::red));

    filled(Qt::blue).save(path);
    QFile file(path);
    // Setting a file time needs an open file. ReadWrite keeps the content, whereas WriteOnly alone
    // would empty the picture just saved.
    file.open(QIODevice::ReadWrite);
    // Both saves may fall within one tick of the file system's clock, and two flat pictures of one
    // size can take equally many bytes. Moving the time ten seconds on makes sure the file counts
    // as changed.
    file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    file.close();
    QCOMPARE(ImageCache::image(url).pixelColor(0, 0), QColor(Qt::blue));
    // The key joins the path and both numbers with "#", so a change in either number gives another
    // key.
    QCOMPARE(ImageCache::key(u"/a.png"_s, 2048, 1765432123250), u"/a.png#2048#1765432123250"_s);
}

// Covers three ways to have no picture: a file with other content, a path with no file, and an
// address that is not local. All of them give a null image instead of an error.
void ImageLoadingTest::cacheKeepsNothingForUnreadableFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"broken.png"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("not a picture");
    file.close();
    QVERIFY(ImageCache::image(QUrl::fromLocalFile(path)).isNull());
    QVERIFY(ImageCache::image(QUrl::fromLocalFile(dir.filePath(u"missing.png"_s))).isNull());
    QVERIFY(ImageCache::image(QUrl(u"https://example.com/a.png"_s)).isNull());
}

void ImageLoadingTest::heicDecodes()
{
    heif_encoder *encoder = nullptr;
    // The deleter frees the context on every way out, including the early return inside QSKIP.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
        QSKIP("libheif has no HEVC encoder here");
    heif_image *image = nullptr;
    heif_image_create(64, 48, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 48, 8);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows may be padded, so the row offset uses the stride libheif reports and not 64 ×
            // 3. The pixel at x = 2, y = 1 starts at stride + 6.
            uint8_t *p = pixels + y * stride + x * 3;
            p[0] = 20, p[1] = 200, p[2] = 40;
        }
    heif_encoder_set_lossy_quality(encoder, 90);
    QCOMPARE(heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr).code, heif_error_Ok);
    // The context keeps the encoded picture, so the encoder and the raw image can go before the
    // file is written.
    heif_encoder_release(encoder);
    heif_image_release(image);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"照片.heic"_s);
    QCOMPARE(heif_context_write_to_file(context.get(), path.toUtf8().constData()).code, heif_error_Ok);

    const QImage decoded = ImageDecoder::decodeFile(path);
    QCOMPARE(decoded.size(), QSize(64, 48));
    const QColor centre = decoded.pixelColor(32, 24);
    // HEVC at quality 90 is lossy, so the colour written as 20, 200, 40 is checked within wide
    // bounds. The centre lies away from any edge effects.
    QVERIFY2(centre.green() > 150 && centre.red() < 80 && centre.blue() < 90, qPrintable(centre.name()));
    QCOMPARE(ImageCache::image(QUrl::fromLocalFile(path)).size(), QSize(64, 48));
}

// A row gives the first bytes of a file and its full length, which may be far greater. In the BMP,
// 54 bytes are the two headers, with width and height at offset 18 in little-endian order: 40 9c
// 00 00 is 0x9c40, or 40000.
void ImageLoadingTest::oversizedPicturesAreRefusedUnread_data()
{
    const QByteArray photo = encoded(filled(Qt::green, 64, 48), "JPEG");
    // A BMP header stating 40000 × 40000 pixels, and nothing after it.
    const QByteArray stated
        = encoded(filled(Qt::red, 4, 4), "BMP").left(54).replace(18, 8, QByteArray::fromHex("409c0000409c0000"));
    // A JPEG whose frame header states 40000 × 40000 pixels.
    QByteArray statedJpeg = photo;
    // The frame marker takes two bytes, the segment length two and the sample precision one, so
    // height and width start five bytes after the marker begins. They are big-endian here: 9c 40
    // is 40000.
    statedJpeg.replace(statedJpeg.indexOf("\xff\xc0") + 5, 4, QByteArray::fromHex("9c409c40"));
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("bytes"); // the file is sparse beyond its head
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("placeholder"); // for a picture that does not decode
    const QString tooLarge = u"图片太大，无法显示："_s;
    // The cast comes before the shift because 20 << 30 does not fit in an int.
    QTest::newRow("20 GB that begins like a JPEG") << photo.left(20) << (qint64(20) << 30) << false << tooLarge;
    // The limit is in megabytes, so shifting by 20 gives bytes; one byte more is the smallest size
    // that must be refused.
    QTest::newRow("just over the limit") << photo.left(20) << (qint64(ImageDecoder::allocationLimitMB) << 20) + 1
                                         << false << tooLarge;
    // The file itself is small, so here the refusal has to come from the stated dimensions and not
    // from the file size.
    QTest::newRow("more pixels than the limit") << statedJpeg << qint64(statedJpeg.size()) << false << tooLarge;
    // Qt's BMP reader refuses this header without stating its size: nothing
    // tells it from a broken file.
    QTest::newRow("more pixels than BMP takes") << stated << qint64(stated.size()) << false << u"图片不存在："_s;
    QTest::newRow("an ordinary photo") << photo << qint64(photo.size()) << true << QString();
    // The same 20 bytes as in the first row but without the length behind them, so the answer
    // changes from too large to broken.
    QTest::newRow("a JPEG cut short") << photo.left(20) << qint64(20) << false << u"图片不存在："_s;
}

// Sends one file through a direct decode, a view on screen, a second view and a printed view, and
// expects the same verdict from all of them.
void ImageLoadingTest::oversizedPicturesAreRefusedUnread()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, bytes);
    QFETCH(bool, decodes);
    QFETCH(QString, placeholder);
    QTemporaryDir dir;
    // All rows use this name, even the BMP one, so the extension does not always match the
    // content.
    const QString path = dir.filePath(u"照片.jpg"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head);
    // Growing a file this way writes no data, so 20 GB takes hardly any room where sparse files
    // are supported.
    if (!file.resize(bytes))
        QSKIP("the temporary folder takes no sparse file this large");
    file.close();
    // The views below have to reach their own verdict and not meet one left by an earlier row.
    ImageCache::clear();
    MDContext ctx;
    ctx.resolve = [](const QString &source) -> std::optional<QUrl> { return QUrl::fromLocalFile(source); };

    // Taken before the direct decode, so the figure covers that decode and the view's together.
    const qint64 before = bytesReadSoFar();
    QCOMPARE(!ImageDecoder::decodeFile(path).isNull(), decodes);
    // The note's view shows the placeholder, no decode thread kept busy.
    MDImageView view(u""_s, path, ctx);
    QTRY_COMPARE_WITH_TIMEOUT(view.state(), decodes ? MDImageView::State::local : MDImageView::State::missing, 5000);
    const qint64 read = bytesReadSoFar() - before;
    // The allowance is 1 MB for both attempts. Reading the 20 GB file, or even the one just over
    // the limit, would go far beyond it.
    QVERIFY2(read < 1 << 20, qPrintable(QString::number(read >> 20) + u" MB read"_s));
    if (decodes)
        return;
    // The placeholder says why: a file that is there is not called missing.
    QCOMPARE(view.missingText(), placeholder + path);
    // Nothing is awaited here, so the reason for the failure must be known as soon as a second
    // view is made.
    MDImageView again(u""_s, path, ctx);
    QCOMPARE(again.missingText(), placeholder + path);
    // The printed page reads the header on the export's worker and says the same.
    ImageCache::clear();
    MDImageView printed(u""_s, path, ctx, true);
    // No event loop turns between this call and the checks, so a printed view must have settled
    // its state by the time layout returns.
    printed.layout(491);
    QCOMPARE(printed.state(), MDImageView::State::missing);
    QCOMPARE(printed.missingText(), placeholder + path);
}

void ImageLoadingTest::remoteLoads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loads");
    QTest::newRow("picture") << u"/ok.png"_s << true;
    QTest::newRow("redirect to picture") << u"/moved"_s << true;
    QTest::newRow("not found") << u"/404"_s << false;
    QTest::newRow("30 MB body") << u"/huge"_s << false;
    QTest::newRow("30 MB without length") << u"/huge-chunked"_s << false;
    QTest::newRow("stall") << u"/stall"_s << false;
    QTest::newRow("redirect to ftp") << u"/ftp"_s << false;
    QTest::newRow("not a picture") << u"/text"_s << false;
}

void ImageLoadingTest::remoteLoads()
{
    QFETCH(QString, path);
    QFETCH(bool, loads);
    // Server and loader share the test's thread, and both move on only while the QTRY below runs
    // the event loop.
    TinyServer server;
    const QByteArray picture = encoded(filled(Qt::green));
    server.answer = [&](const QByteArray &requested) -> QByteArray {
        if (requested == "/ok.png")
            return http("200 OK", picture, "Content-Type: image/png\r\n");
        // The target is a bare path, so the loader must resolve it against the address it asked
        // for. The ftp row below is redirected too, but must be refused.
        if (requested == "/moved")
            return http("302 Found", {}, "Location: /ok.png\r\n");
        if (requested == "/ftp")
            return http("302 Found", {}, "Location: ftp://127.0.0.1/a.png\r\n");
        // This reply states its 30 MB in Content-Length, so it can be turned down before the body
        // is read.
        if (requested == "/huge")
            return http("200 OK", QByteArray(30 * 1000 * 1000, 'x'));
        // The reply is HTTP/1.0 without a length, and its body ends where the connection does. The
        // loader can learn the size only by counting what arrives.
        if (requested == "/huge-chunked")
            return "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(30 * 1000 * 1000, 'x');
        if (requested == "/text")
            return http("200 OK", "hello");
        if (requested == "/stall")
            return "stall";
        return http("404 Not Found", {});
    };
    RemoteImageLoader loader;
    // The default rule refuses loopback addresses, which would make every row fail before it
    // reached the server.
    loader.setHostRule([](const QHostAddress &) { return true; });
    RemoteImageLoader::Limits limits;
    // Short enough that the stalled row gives up well within the 5 seconds waited below.
    limits.timeoutMs = 400;
    loader.setLimits(limits);

    // The optional tells "not answered yet" from "answered with a null image", which is how a
    // failed load reports itself.
    std::optional<QImage> result;
    QObject context;
    loader.load(server.url(path), &context, [&](QImage image) { result = image; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QCOMPARE(!result->isNull(), loads);
    if (loads)
        QCOMPARE(result->size(), QSize(40, 30));
}

// Sets no host rule, so the loader's own default decides.
void ImageLoadingTest::remoteRefusesLocalHostsByDefault()
{
    TinyServer server;
    int requests = 0;
    server.answer = [&](const QByteArray &) {
        ++requests;
        return http("200 OK", encoded(filled(Qt::green)));
    };
    RemoteImageLoader loader;
    std::optional<QImage> result;
    QObject context;
    loader.load(server.url(u"/ok.png"_s), &context, [&](QImage image) { result = image; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QVERIFY(result->isNull());
    // A null image alone could also come from a reply that was thrown away. The count shows that
    // no request reached the server at all.
    QCOMPARE(requests, 0);

    // These are loopback, private, link-local and unspecified addresses in IPv4 and IPv6. One is a
    // private IPv4 address in its IPv6-mapped form, which a check of plain IPv4 ranges would miss.
    for (const char *address : {"127.0.0.1", "10.1.2.3", "172.20.0.1", "192.168.1.1", "169.254.0.1", "::1",
                                "fe80::1", "fd00::1", "::ffff:192.168.0.1", "0.0.0.0"})
        QVERIFY2(!RemoteImageLoader::isPublicAddress(QHostAddress(QString::fromLatin1(address))), address);
    QVERIFY(RemoteImageLoader::isPublicAddress(QHostAddress(u"93.184.216.34"_s)));
    QVERIFY(RemoteImageLoader::isPublicAddress(QHostAddress(u"2606:2800:220:1::1"_s)));
}

void ImageLoadingTest::endlessPictureKeepsMemoryBoundedWhileTheAppIsBusy_data()
{
    QTest::addColumn<FloodServer::Framing>("framing");
    QTest::newRow("until the connection ends") << FloodServer::Framing::plain;
    QTest::newRow("chunked") << FloodServer::Framing::chunked;
}

void ImageLoadingTest::endlessPictureKeepsMemoryBoundedWhileTheAppIsBusy()
{
    QFETCH(FloodServer::Framing, framing);
    // The server writes from its own thread; the window's thread is held up
    // (a layout, a decode) while the picture streams in.
    FloodServer server(framing, "image/png");
    RemoteImageLoader loader;
    loader.setHostRule([](const QHostAddress &) { return true; });
    // The peak is a high-water mark, so it must be reset before the baseline is taken and the load
    // begins; otherwise an earlier test's peak would be counted.
    if (!PeakMemory::reset())
        QSKIP("the kernel does not let the peak memory be reset");
    const qint64 before = PeakMemory::now();
    std::optional<QImage> result;
    QObject context;
    loader.load(QUrl(server.url(u"/endless.png"_s)), &context, [&](QImage image) { result = image; });
    // Waits until data is on its way, so that the pause below falls into the middle of the stream.
    QTRY_VERIFY(server.flowing());
    // Unlike QTest::qWait, this sleep turns no event loop. The window's thread takes nothing in
    // for half a second while the server goes on sending.
    QThread::msleep(500);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY(result->isNull());
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer keeps freed blocks in quarantine, so the peak
    // measures its bookkeeping rather than what the reply held.
    return;
#endif
    // Uses the peak and not the present size, because the reply's memory may already be freed once
    // the result is there.
    const qint64 grown = PeakMemory::peak() - before;
    qInfo("peak memory grew by %.1f MB; the server sent %.1f MB", grown / 1048576.0,
          server.bytesSent() / 1048576.0);
    // The cap is 10 MB; what the reply may hold besides is a small window.
    QVERIFY2(grown < qint64(48) << 20, qPrintable(QString::number(grown >> 20) + u" MB"_s));
}

void ImageLoadingTest::trimDropsOnlyPicturesNoViewShows()
{
    // A page left behind pictures: those a view still shows stay shared,
    // the others go down to the bound given.
    QTemporaryDir dir;
    // The sums below count on the cache holding these three pictures and nothing else.
    ImageCache::clear();
    QList<QUrl> urls;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(u"照片%1.png"_s.arg(i));
        QVERIFY(filled(QColor::fromHsv(i * 100, 200, 200), 1024, 512).save(path)); // 2 MB decoded
        urls.append(QUrl::fromLocalFile(path));
    }
    // This copy stands in for a view on screen: QImage shares its pixels, so holding it keeps the
    // picture in use outside the cache.
    QImage shown = ImageCache::image(urls[0]);
    // The returned images are dropped at once, which leaves these two pictures with no holder but
    // the cache.
    for (const QUrl &url : urls.mid(1))
        ImageCache::image(url);
    // Six megabytes held, four allowed: the unshown picture used first goes.
    ImageCache::trim(4);
    // The first picture is the oldest but is still held, so it is passed over. The second goes,
    // which brings 6 MB down to 4, and the third may stay.
    QCOMPARE(ImageCache::find(urls[0]).state, ImageCache::Lookup::State::ready);
    // Copies that share their pixels have the same cacheKey, so equal keys show that this is the
    // very picture held above and not a second decode.
    QCOMPARE(ImageCache::find(urls[0]).image.cacheKey(), shown.cacheKey());
    QCOMPARE(ImageCache::find(urls[1]).state, ImageCache::Lookup::State::undecoded);
    QCOMPARE(ImageCache::find(urls[2]).state, ImageCache::Lookup::State::ready);
    // Even a bound of nothing does not take a picture that is in use; the other one goes.
    ImageCache::trim(0);
    QCOMPARE(ImageCache::find(urls[0]).state, ImageCache::Lookup::State::ready);
    QCOMPARE(ImageCache::find(urls[2]).state, ImageCache::Lookup::State::undecoded);
    // Gives up the last copy outside the cache, after which the same call does drop the picture.
    shown = QImage();
    ImageCache::trim(0);
    QCOMPARE(ImageCache::find(urls[0]).state, ImageCache::Lookup::State::undecoded);
}

void ImageLoadingTest::everySpellingOfOneFileSharesOneDecodedPicture()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(u"notes"_s);
    QDir().mkpath(root + u"/assets"_s);
    const QString path = root + u"/assets/白板 1.png"_s;
    QVERIFY(filled(Qt::red, 400, 300).save(path));
    QVERIFY(QFile::link(path, root + u"/link.png"_s));
    const halvero::DuoNoteRepository repo(root);
    // Relative, percent-encoded, dotted, absolute, file URL and symbolic link forms all lead to
    // one file. Without a common form for them, each could be decoded and held separately.
    const QStringList spellings = {
        u"assets/白板 1.png"_s,
        u"assets/白板%201.png"_s,
        u"./assets/白板 1.png"_s,
        u"assets/../assets/白板 1.png"_s,
        path,
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded),
        u"file://"_s + root + u"/assets/白板%201.png"_s,
        u"link.png"_s,
    };
    ImageCache::clear();
    // Holds one key for each separate decode. Images that share pixels have one cacheKey, so a
    // second copy would make the set grow to two.
    QSet<qint64> copies;
    for (const QString &source : spellings) {
        const QImage image = ImageCache::image(repo.resolve(source));
        QVERIFY2(!image.isNull(), qPrintable(source));
        copies.insert(image.cacheKey());
    }
    qInfo("%d spellings, %d decoded copies of %.1f MB each", int(spellings.size()), int(copies.size()),
          400 * 300 * 4 / 1048576.0);
    QCOMPARE(copies.size(), 1);
}

void ImageLoadingTest::linksToWhatIsNotAFileNeverBlock_data()
{
    QTest::addColumn<QString>("source"); // "<pipe>" stands for the pipe's absolute path
    QTest::newRow("pipe, absolute") << u"<pipe>"_s;
    QTest::newRow("pipe, ../") << u"../outside/pipe.png"_s;
    QTest::newRow("pipe, file://") << u"file://<pipe>"_s;
    QTest::newRow("link to the pipe") << u"link.png"_s;
    // A character device: it exists and can be opened, yet is no regular file.
    QTest::newRow("terminal multiplexer") << u"/dev/ptmx"_s;
    QTest::newRow("folder") << u"assets"_s;
}

void ImageLoadingTest::linksToWhatIsNotAFileNeverBlock()
{
    QFETCH(QString, source);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"notes"_s);
    QDir().mkpath(root + u"/assets"_s);
    QDir().mkpath(dir.filePath(u"outside"_s));
    const QString pipe = dir.filePath(u"outside/pipe.png"_s);
    // Opening a pipe for reading blocks until some writer opens it, and here none does. Code that
    // opens the path before checking its type would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QFile::link(pipe, root + u"/link.png"_s));
    source.replace(u"<pipe>"_s, pipe);
    const halvero::DuoNoteRepository repo(root);
    MDContext ctx;
    ctx.resolve = [&repo](const QString &target) -> std::optional<QUrl> { return repo.resolve(target); };

    // Releases any reader stuck on the pipe after a while, so that a build
    // which opens it fails here instead of hanging.
    std::atomic<bool> done{false};
    std::thread release([&] {
        // For the first 300 rounds of 10 ms, about 3 seconds, the helper only waits, so a reader
        // it has to free is already far past the 1 second allowed below.
        for (int i = 0; !done; ++i) {
            QThread::msleep(10);
            // With O_NONBLOCK, opening for writing fails at once when nobody reads, so the helper
            // cannot get stuck itself. If there is a reader, opening and closing gives it an end
            // of file.
            const int fd = i < 300 ? -1 : ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    QElapsedTimer timer;
    timer.start();
    const QImage direct = ImageCache::image(repo.resolve(source)); // as the PDF export reads it
    MDImageView view(u""_s, source, ctx);
    view.layout(600);
    QTRY_COMPARE_WITH_TIMEOUT(view.state(), MDImageView::State::missing, 2000);
    const qint64 elapsed = timer.elapsed();
    done = true;
    release.join();
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed) + u" ms"_s));
    QVERIFY(direct.isNull());
    // The message repeats the link as the note spells it, not the path it resolves to.
    QCOMPARE(view.missingText(), u"图片链接指向的不是文件："_s + source);
}

void ImageLoadingTest::localPicturesDecodeOffTheWindowThread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"大图.png"_s);
    QVERIFY(filled(Qt::blue, 1600, 1200).save(path));
    ImageCache::clear();
    MDContext ctx;
    ctx.resolve = [](const QString &source) -> std::optional<QUrl> { return QUrl::fromLocalFile(source); };

    MDImageView view(u""_s, path, ctx);
    int changes = 0;
    // No event loop has turned since the view was made, so the checks that follow must still find
    // it loading.
    view.onChange = [&] { ++changes; };
    // The spinner holds the place while the picture decodes elsewhere.
    QCOMPARE(view.state(), MDImageView::State::loading);
    QCOMPARE(view.layout(600), MDImageView::spinnerBox);
    QTRY_COMPARE(view.state(), MDImageView::State::local);
    QCOMPARE(changes, 1);
    // The height follows from the picture's shape: 1600 × 1200 at width 600 gives 600 × 1200 /
    // 1600 = 450.
    QCOMPARE(view.layout(600), 450.0);

    // A second view of the picture finds it decoded; the PDF export reads
    // it at once, whatever the cache holds.
    MDImageView again(u""_s, path, ctx);
    QCOMPARE(again.state(), MDImageView::State::local);
    // Without this the printed view could simply find the picture decoded. Its state is then
    // checked without waiting, so it must decode during construction.
    ImageCache::clear();
    MDImageView printed(u""_s, path, ctx, true);
    QCOMPARE(printed.state(), MDImageView::State::local);
}

QTEST_MAIN(ImageLoadingTest)
#include "ImageLoadingTest.moc"
