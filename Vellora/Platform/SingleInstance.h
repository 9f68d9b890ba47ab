#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace vellora {

// Keeps one running copy of the assistant per user and profile. The first
// start listens on a local socket in the user's runtime folder; a later
// start finds it, asks the running copy to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,       // this process is the running copy now
        handedOver,  // another copy runs and took the request
        noAnswer,    // another copy holds the socket but did not answer
    };

    // An empty path means the default one for this user and profile.
    explicit SingleInstance(QString socketPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR (else the temporary folder, with the user id in the
    // name), with a tag of the settings and data folders, so that a run on
    // another profile is another copy.
    static QString defaultSocketPath();

    Claim claim(int answerTimeoutMs = 5000);
    const QString &socketPath() const { return m_path; }

signals:
    // A later start asked the running copy to show itself.
    void reopenRequested();

private:
    void serve();

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace vellora
