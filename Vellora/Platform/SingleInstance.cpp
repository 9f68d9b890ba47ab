#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QByteArray reopenLine = "reopen\n";
const QByteArray answerLine = "ok\n";

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString prefix = u"vellora-"_s;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // The shared temporary folder: the user id keeps users apart, the
        // socket's own access rights keep others out.
        folder = QDir::tempPath();
        prefix += QString::number(::getuid()) + u'-';
    }
    const QByteArray profile =
        (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'\n'
         + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .toUtf8();
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(profile, QCryptographicHash::Sha256).toHex().left(12));
    return QDir(folder).filePath(prefix + tag + u".sock"_s);
}

SingleInstance::Claim SingleInstance::claim(int answerTimeoutMs)
{
    // Two starts at the same moment must not both decide they are first and
    // remove each other's socket: the check and the listen happen under a
    // lock, which a crashed holder does not keep.
    QLockFile lock(m_path + u".lock"_s);
    lock.setStaleLockTime(0);
    lock.lock();

    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (socket.waitForConnected(1000)) {
        lock.unlock();
        socket.write(reopenLine);
        socket.flush();
        // The answer says the running copy heard it; a hung copy gives none.
        QByteArray answer;
        while (!answer.contains('\n') && socket.waitForReadyRead(answerTimeoutMs))
            answer += socket.readAll();
        return answer == answerLine ? Claim::handedOver : Claim::noAnswer;
    }

    // Nobody listens: a socket file left here is from a copy that crashed.
    QLocalServer::removeServer(m_path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qWarning("澜序: cannot listen on %s (%s); a second start will not find this copy", qPrintable(m_path),
                 qPrintable(m_server->errorString()));
        m_server.reset();
        return Claim::first;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::serve);
    return Claim::first;
}

void SingleInstance::serve()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // Only the one request is understood; anything else is dropped.
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() > 64)
                    peer->abort();
                return;
            }
            const bool reopen = peer->readLine() == reopenLine;
            if (reopen) {
                peer->write(answerLine);
                peer->flush();
            }
            // Done with the peer before anything else runs: the reopen shows
            // windows, which runs events, and the peer's leaving deletes it.
            peer->disconnectFromServer();
            if (reopen)
                QMetaObject::invokeMethod(this, &SingleInstance::reopenRequested, Qt::QueuedConnection);
        });
    }
}

} // namespace vellora
