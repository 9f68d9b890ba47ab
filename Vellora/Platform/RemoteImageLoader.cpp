/*
 * Downloads a picture into memory under limits on time, size, redirects and host, then hands over
 * its bytes or decodes them. load() builds on fetch(), which sets up a Job with one timer for the
 * whole fetch and calls request(). That looks up the host, tests its addresses, starts the GET and
 * calls itself again for a redirect. The steps share the Job, and success and failure both leave
 * through its finish(), which calls back once at most.
 */
#include "Platform/RemoteImageLoader.h"

#include "Platform/ImageDecoder.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace vellora {

struct RemoteImageLoader::Job {
    QPointer<QObject> context;
    std::function<void(std::optional<QByteArray>)> done;
    QPointer<QNetworkReply> reply;
    QTimer timer;
    QByteArray body;
    bool finished = false;

    // Reads what the reply holds, one byte past the cap at most (enough to
    // know the picture is too big); false once the body is past it.
    bool take(QNetworkReply &from, qint64 maxBytes)
    {
        // With a cap of 10, 8 bytes held and 50 waiting, this reads 3: the body reaches 11 and the
        // job fails. A true result means all that was waiting has been read.
        body += from.read(std::min<qint64>(from.bytesAvailable(), maxBytes + 1 - body.size()));
        return body.size() <= maxBytes;
    }

    void finish(std::optional<QByteArray> result)
    {
        if (finished)
            return;
        finished = true;
        timer.stop();
        if (reply) {
            // Disconnected before abort(), which would otherwise run the finished handler from in
            // here.
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
        // A null context counts as one that is gone: done is then not called.
        if (context && done)
            done(std::move(result));
    }
};

RemoteImageLoader &RemoteImageLoader::shared()
{
    // Owned by the application object, so it must be first called after that exists and not used
    // once it is destroyed.
    static RemoteImageLoader *loader = new RemoteImageLoader(QCoreApplication::instance());
    return *loader;
}

RemoteImageLoader::RemoteImageLoader(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_hostRule(&RemoteImageLoader::isPublicAddress)
{
}

RemoteImageLoader::~RemoteImageLoader() = default;

bool RemoteImageLoader::isPublicAddress(const QHostAddress &input)
{
    QHostAddress address = input;
    bool mapped = false;
    // Despite its name, mapped is also true for a plain IPv4 address, which the next step rebuilds
    // unchanged.
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4); // "::ffff:10.0.0.1" is 10.0.0.1
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isMulticast()
        || address.isBroadcast() || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6))
        return false;
    static const std::pair<QHostAddress, int> privateNets[] = {
        {QHostAddress(QStringLiteral("0.0.0.0")), 8},     {QHostAddress(QStringLiteral("10.0.0.0")), 8},
        {QHostAddress(QStringLiteral("100.64.0.0")), 10}, {QHostAddress(QStringLiteral("172.16.0.0")), 12},
        {QHostAddress(QStringLiteral("192.168.0.0")), 16}, {QHostAddress(QStringLiteral("fc00::")), 7},
        {QHostAddress(QStringLiteral("fec0::")), 10},
    };
    for (const auto &[net, prefix] : privateNets)
        if (address.isInSubnet(net, prefix))
            return false;
    return true;
}

void RemoteImageLoader::fetch(const QUrl &url, QObject *context, std::function<void(std::optional<QByteArray>)> done)
{
    auto job = std::make_shared<Job>();
    job->context = context;
    job->done = std::move(done);
    job->timer.setSingleShot(true);
    // A weak pointer, since the timer is part of the job: a shared one would keep the job alive
    // through itself.
    QObject::connect(&job->timer, &QTimer::timeout, this, [weak = std::weak_ptr<Job>(job)] {
        if (auto job = weak.lock())
            job->finish(std::nullopt);
    });
    // Started once, so lookups and redirects share the same time. It comes before request(), which
    // may finish the job, and call done, before fetch() returns.
    job->timer.start(m_limits.timeoutMs);
    request(job, url, m_limits.maxRedirects);
}

void RemoteImageLoader::load(const QUrl &url, QObject *context, std::function<void(QImage)> done)
{
    // fetch() checks context only when the bytes arrive; the guard covers the time spent decoding.
    QPointer<QObject> guard(context);
    fetch(url, context, [guard, done = std::move(done)](std::optional<QByteArray> bytes) {
        if (!bytes)
            return done(QImage());
        ImageDecoder::decodeLater([bytes = std::move(*bytes)] { return ImageDecoder::decodeData(bytes); },
                                  [guard, done](const QImage &image) {
                                      if (guard)
                                          done(image);
                                  });
    });
}

void RemoteImageLoader::request(const std::shared_ptr<Job> &job, const QUrl &url, int redirectsLeft)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return job->finish(std::nullopt);
    // The job keeps itself alive through the callbacks until it finishes.
    QHostInfo::lookupHost(url.host(), this, [this, job, url, redirectsLeft](const QHostInfo &info) {
        // The timer may have ended the job during the lookup; no request is sent then.
        if (job->finished)
            return;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return job->finish(std::nullopt);
        // One refused address fails the job, even if the host's other addresses pass.
        for (const QHostAddress &address : info.addresses())
            if (!m_hostRule(address))
                return job->finish(std::nullopt);
        QNetworkRequest get(url);
        // Qt must not follow redirects itself, or the new target would skip the checks in
        // request().
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_network->get(get);
        // Without a bound the network thread takes all a server sends, however
        // far ahead of the reads here, and goes on after the cap cut it off.
        reply->setReadBufferSize(readWindow);
        job->reply = reply;
        // Drops what a redirect's own page left behind, so it neither counts against the cap nor
        // mixes with the picture.
        job->body.clear();
        const qint64 maxBytes = m_limits.maxBytes;
        connect(reply, &QNetworkReply::metaDataChanged, this, [job, reply, maxBytes] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // Gives up early on an announced size. The header may be absent, so take() still
            // counts the bytes.
            if (length.isValid() && length.toLongLong() > maxBytes)
                job->finish(std::nullopt);
        });
        // Reading as data comes in also keeps the transfer going: once the bounded buffer is full,
        // the network waits.
        connect(reply, &QNetworkReply::readyRead, this, [job, reply, maxBytes] {
            if (!job->take(*reply, maxBytes))
                job->finish(std::nullopt);
        });
        connect(reply, &QNetworkReply::finished, this, [this, job, reply, url, redirectsLeft] {
            if (job->finished)
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400) {
                const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
                reply->deleteLater();
                // Lets go of the old reply, so a finish() before the next GET does not touch it.
                job->reply = nullptr;
                // With maxRedirects at 5, five redirects are followed and a sixth fails the job.
                if (redirectsLeft <= 0 || location.isEmpty())
                    return job->finish(std::nullopt);
                // A relative target such as "/b.png" keeps the scheme and host of url.
                return request(job, url.resolved(location), redirectsLeft - 1);
            }
            // Without an HTTP answer the status is 0, which fails here as well.
            if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
                return job->finish(std::nullopt);
            // Collects what came in after the last readyRead.
            if (!job->take(*reply, m_limits.maxBytes))
                return job->finish(std::nullopt);
            QByteArray body = std::move(job->body);
            job->finish(std::move(body));
        });
    });
}

} // namespace vellora
