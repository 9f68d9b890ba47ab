#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A chat-completions endpoint on 127.0.0.1 for tests: records every request
// and answers as it is told.
class FakeModelServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QJsonObject json() const;
    };

    enum class Behaviour {
        respond, // send status, headers and body
        stall,   // read the request and never answer
        drop,    // read the request and close the connection
        drip,    // a chunked 200 reply of one byte every 50 ms, without end
        flood,   // a chunked 200 reply sent as fast as it is read, without end
    };

    struct Response {
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Behaviour::respond;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    FakeModelServer();

    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path = {}) const;
    quint16 port() const { return m_server.serverPort(); }

    // The answer to every request from now on.
    void answer(int status, const QByteArray &body = {});
    void answerContent(const QString &content);
    static QByteArray chatBody(const QString &content);

    Response response;
    // Answers used once each, in order, before response.
    QList<Response> queue;
    QList<Request> requests;

private:
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Response &answer);
    void stream(QTcpSocket *socket, Behaviour behaviour);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
