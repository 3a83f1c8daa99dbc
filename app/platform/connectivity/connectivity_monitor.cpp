#include "platform/connectivity/connectivity_monitor.h"

#include <QNetworkInformation>
#include <QObject>

#include <algorithm>
#include <stdexcept>

namespace velk {

namespace {

QNetworkInformation* loadedNetworkInformation()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    return QNetworkInformation::instance();
}

Connectivity connectivityOf(const QNetworkInformation& information)
{
    switch (information.reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
        return {};
    default:
        break;
    }
    switch (information.transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::bluetooth};
    default:
        return {ConnectionKind::other};
    }
}

class QtConnectivitySubscription : public ConnectivitySubscription {
public:
    explicit QtConnectivitySubscription(std::function<void(const Connectivity&)> onChange)
    {
        QNetworkInformation* information = loadedNetworkInformation();
        if (!information)
            return;
        auto report = [information, onChange = std::move(onChange)] {
            onChange(connectivityOf(*information));
        };
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, &m_context, report);
        QObject::connect(information, &QNetworkInformation::transportMediumChanged, &m_context, report);
    }

private:
    QObject m_context;
};

} // namespace

bool sameConnectionKinds(const Connectivity& a, const Connectivity& b)
{
    const auto holdsAll = [](const Connectivity& outer, const Connectivity& inner) {
        return std::all_of(inner.begin(), inner.end(),
                           [&outer](ConnectionKind kind) { return outer.contains(kind); });
    };
    return holdsAll(a, b) && holdsAll(b, a);
}

QCoro::Task<Connectivity> QtConnectivityMonitor::current()
{
    QNetworkInformation* information = loadedNetworkInformation();
    if (!information)
        throw std::runtime_error("no network information backend");
    co_return connectivityOf(*information);
}

std::unique_ptr<ConnectivitySubscription>
QtConnectivityMonitor::watch(std::function<void(const Connectivity&)> onChange)
{
    return std::make_unique<QtConnectivitySubscription>(std::move(onChange));
}

} // namespace velk
