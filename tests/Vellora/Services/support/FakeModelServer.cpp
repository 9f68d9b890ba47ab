/*
 * A small HTTP server on the loopback address that records requests and gives prepared answers.
 * Bytes from each connection collect in its own buffer until readFrom() finds a whole request;
 * respond() then sends the next queued answer, or the standing one when the queue is empty. An
 * answer can also stall, hang up or send a body that never ends. All of it is driven by signals,
 * so the owning thread needs a running event loop.
 */
#include "FakeModelServer.h"

#include <QJsonArray>
#include <QJsonDocument>

// A body that is not a JSON object gives an empty object.
QJsonObject FakeModelServer::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeModelServer::FakeModelServer()
{
    // No port is given, so the system picks a free one and url() reports it.
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("the fake model server cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Buffers are keyed by socket address, which a later connection could reuse.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QString FakeModelServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void FakeModelServer::answer(int status, const QByteArray &body)
{
    // Replaces the standing answer, which repeats until changed; queued answers still go first.
    response = Response{status, body, Behaviour::respond, {}};
}

void FakeModelServer::answerContent(const QString &content)
{
    answer(200, chatBody(content));
}

QByteArray FakeModelServer::chatBody(const QString &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson();
}

void FakeModelServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The headers are incomplete, so the bytes stay buffered until the next readyRead.
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are stored in lower case, so lookups must use lower case too.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing header reads as 0, meaning no body.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Done before respond(), which may close the socket; the disconnected handler then removes the
    // entry this reference points to.
    buffer.clear();
    requests.append(request);
    respond(socket, queue.isEmpty() ? response : queue.takeFirst());
}

void FakeModelServer::respond(QTcpSocket *socket, const Response &answer)
{
    switch (answer.behaviour) {
    case Behaviour::stall:
        // The socket stays open, so the client waits until it gives up.
        return;
    case Behaviour::drop:
        socket->close();
        return;
    case Behaviour::drip:
    case Behaviour::flood:
        stream(socket, answer.behaviour);
        return;
    case Behaviour::respond:
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
    out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + answer.body;
    socket->write(out);
}

void FakeModelServer::stream(QTcpSocket *socket, Behaviour behaviour)
{
    // Sends one chunk holding "{" and never the closing zero-length chunk, so the JSON stays
    // unfinished.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "1\r\n{\r\n");
    if (behaviour == Behaviour::drip) {
        // Owned by the socket, so the dripping ends with the connection.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("1\r\n \r\n"); });
        timer->start(50);
        return;
    }
    // Keeps a little ahead of the reader, so memory here stays small.
    const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, ' ') + "\r\n";
    // Refills to about four chunks (256 KiB) whenever bytes have gone out.
    const auto topUp = [socket, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}
