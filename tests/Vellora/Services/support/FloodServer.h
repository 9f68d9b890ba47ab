#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// An HTTP server on 127.0.0.1 that answers every request with a 200 and a
// body without end, written from a thread of its own as fast as the peer
// takes it: a client that does not hold back is flooded even while the
// test's own thread is busy. It counts the body bytes the peer took, and
// stops sending after `limit` so that a client which never stops reading
// cannot take the test machine down with it.
class FloodServer {
public:
    enum class Framing {
        plain,   // no length, the body ends when the connection does
        chunked, // chunked transfer encoding, no last chunk ever
    };

    explicit FloodServer(Framing framing, QByteArray contentType, qint64 limit = qint64(512) << 20);
    ~FloodServer();
    FloodServer(const FloodServer &) = delete;
    FloodServer &operator=(const FloodServer &) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path = {}) const;
    // Whether a request has been answered and its body is flowing.
    bool flowing() const { return m_flowing.load(); }
    qint64 bytesSent() const { return m_sent.load(); }

private:
    void run();
    void serve(int connection);

    Framing m_framing;
    QByteArray m_contentType;
    qint64 m_limit;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_flowing{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};
