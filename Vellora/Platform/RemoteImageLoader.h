#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vellora {

// Fetches the web pictures of rendered notes and of their PDF export. Only
// http and https, only to public hosts (checked on the looked-up addresses,
// again after every redirect), within a time and size limit: a note's text
// must not be able to make the app probe the local network or fill memory.
class RemoteImageLoader : public QObject {
    Q_OBJECT

public:
    struct Limits {
        int timeoutMs = 10000;
        qint64 maxBytes = 10 * 1000 * 1000;
        int maxRedirects = 5;
    };
    // The most a reply holds before it is read out; the network stops
    // taking data from a server that sends faster than the app reads.
    static constexpr qint64 readWindow = 256 * 1024;
    // Whether a looked-up address may be contacted.
    using HostRule = std::function<bool(const QHostAddress &)>;

    static RemoteImageLoader &shared();

    explicit RemoteImageLoader(QObject *parent = nullptr);
    ~RemoteImageLoader() override;

    // Not loopback, private, link-local, unspecified or multicast.
    static bool isPublicAddress(const QHostAddress &address);

    void setHostRule(HostRule rule) { m_hostRule = std::move(rule); }
    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // The bytes at url, or nullopt on any failure; `done` runs on the main
    // thread, and not at all once context is gone.
    void fetch(const QUrl &url, QObject *context, std::function<void(std::optional<QByteArray>)> done);
    // The decoded picture at url, or a null image on any failure; decoded
    // off the main thread.
    void load(const QUrl &url, QObject *context, std::function<void(QImage)> done);

private:
    struct Job;
    void request(const std::shared_ptr<Job> &job, const QUrl &url, int redirectsLeft);

    QNetworkAccessManager *m_network;
    HostRule m_hostRule;
    Limits m_limits;
};

} // namespace vellora
