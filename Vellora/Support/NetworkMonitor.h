#pragma once

#include <QNetworkInformation>
#include <QObject>

namespace vellora {

// Whether the machine has a usable network path, from the desktop's network
// service through QNetworkInformation. Without a backend nothing can be known
// and the flag stays true, so the cloud model is still tried.
class NetworkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)

public:
    static NetworkMonitor &shared();

    // Starts listening to the system's reachability when watch is true.
    explicit NetworkMonitor(bool watch = true, QObject *parent = nullptr);

    bool isOnline() const { return m_isOnline; }

    // Takes one reachability report; every report is announced, also one that
    // leaves the flag as it was.
    void apply(QNetworkInformation::Reachability reachability);

signals:
    void isOnlineChanged();

private:
    bool m_isOnline = true;
};

} // namespace vellora
