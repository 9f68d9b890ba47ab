/*
 * Answers HTTP requests on loopback with a body that keeps flowing until a byte limit is reached.
 * The constructor binds and listens before it starts the thread, so the port is known and clients
 * can connect as soon as the object exists. The thread takes one connection at a time: run()
 * accepts it, serve() reads the request head and then writes, and a second client waits in the
 * listen queue meanwhile. Waiting is done in await(), which keeps looking at the stop flag that
 * the destructor sets. The flag and the counters are atomic because the test's thread reads or
 * writes them while the server thread runs.
 */
#include "FloodServer.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int tickMs = 20; // how soon the thread notices that it should stop

// Waits for `events` on fd; false when the server is stopping.
bool await(int fd, short events, const std::atomic<bool> &stop)
{
    // A timeout or an interrupted poll goes round again and rereads the flag, while another poll
    // error ends the wait with false as well.
    while (!stop.load()) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, tickMs);
        // This is also true on a hang-up or socket error; the caller then learns of it from its
        // own recv, send or accept.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

FloodServer::FloodServer(Framing framing, QByteArray contentType, qint64 limit)
    : m_framing(framing), m_contentType(std::move(contentType)), m_limit(limit)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 from the zeroed address, so the kernel picks a free one and getsockname
    // reads it back.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 4) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("the flood server cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FloodServer::~FloodServer()
{
    // The flag must be set before the join, or the join would never return; the listener is closed
    // last because the thread polls it until it ends.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

QString FloodServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void FloodServer::run()
{
    while (await(m_listener, POLLIN, m_stop)) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        serve(connection);
        ::close(connection);
    }
}

void FloodServer::serve(int connection)
{
    QByteArray request;
    char buffer[4096];
    // The head may arrive in several pieces, so reading goes on until the blank line that ends it.
    while (!request.contains("\r\n\r\n")) {
        if (!await(connection, POLLIN, m_stop))
            return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, n);
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType + "\r\n";
    head += m_framing == Framing::chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
    const QByteArray body(256 * 1024, 'x');
    // A chunk is its size in hex, the data and a line end: 256 KiB is 262144 bytes, written as
    // "40000".
    const QByteArray piece = m_framing == Framing::chunked
        ? QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n"
        : body;
    QByteArray pending = head;
    m_flowing = true;
    // The limit is tested between sends, so the total can pass it by less than one piece; the
    // count runs on across connections.
    while (m_sent.load() < m_limit) {
        if (pending.isEmpty())
            pending = piece;
        if (!await(connection, POLLOUT, m_stop))
            return;
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the
        // test process.
        const ssize_t n = ::send(connection, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return; // the peer went away
        // A send may take only part of the data; the rest stays pending so that chunk framing is
        // not broken.
        pending.remove(0, n);
        m_sent += n;
    }
    // Past the limit: hold the connection open without a word more, as an
    // endless server would look to a client that stopped reading.
    while (await(connection, POLLIN, m_stop))
        if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
            return;
}
