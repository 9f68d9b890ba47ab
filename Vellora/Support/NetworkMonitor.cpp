#include "Support/NetworkMonitor.h"

namespace vellora {

NetworkMonitor &NetworkMonitor::shared()
{
    static NetworkMonitor *monitor = new NetworkMonitor(true);
    return *monitor;
}

NetworkMonitor::NetworkMonitor(bool watch, QObject *parent) : QObject(parent)
{
    if (!watch || !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    // The backend reports on the main thread; queue anyway so the flag is
    // only ever written from the event loop, never inside the backend's call.
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { apply(reachability); },
            Qt::QueuedConnection);
    apply(information->reachability());
}

void NetworkMonitor::apply(QNetworkInformation::Reachability reachability)
{
    using R = QNetworkInformation::Reachability;
    // A local or site-only network cannot reach the cloud model; an unknown
    // state gives no reason to stop trying it.
    m_isOnline = reachability == R::Online || reachability == R::Unknown;
    emit isOnlineChanged();
}

} // namespace vellora
