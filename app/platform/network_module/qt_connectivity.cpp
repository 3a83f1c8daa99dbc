/*
 * Reports the kind of network connection through Qt's process-wide QNetworkInformation, loading
 * its backend on first use. One entry point reads the present state and the other reports later
 * changes; both map it through connectivityKinds and signal a missing backend by false or nullptr.
 */
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/network_module/qt_network.h"

#include <QNetworkInformation>
#include <QObject>

#include <utility>

namespace velk {

namespace {

QNetworkInformation* loadedNetworkInformation()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    return QNetworkInformation::instance();
}

QList<int> connectivityKinds(const QNetworkInformation& information)
{
    // Reachability outranks the medium: a disconnected machine reports none even if a medium is
    // still named, and an unknown state gives an empty list.
    switch (information.reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {int(ConnectionKind::none)};
    case QNetworkInformation::Reachability::Unknown:
        return {};
    default:
        break;
    }
    switch (information.transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {int(ConnectionKind::ethernet)};
    case QNetworkInformation::TransportMedium::WiFi:
        return {int(ConnectionKind::wifi)};
    case QNetworkInformation::TransportMedium::Cellular:
        return {int(ConnectionKind::mobile)};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {int(ConnectionKind::bluetooth)};
    default:
        return {int(ConnectionKind::other)};
    }
}

} // namespace

} // namespace velk

bool velk_connectivity_now(QList<int>* kinds)
{
    QNetworkInformation* information = velk::loadedNetworkInformation();
    if (!information)
        return false;
    *kinds = velk::connectivityKinds(*information);
    return true;
}

QObject* velk_connectivity_watch(std::function<void(const QList<int>&)>* onChange)
{
    QNetworkInformation* information = velk::loadedNetworkInformation();
    if (!information)
        return nullptr;
    auto* context = new QObject;
    // The callback is moved out of the caller's function, and each connection below holds its own
    // copy. Deleting the returned context ends both connections.
    auto report = [information, onChange = std::move(*onChange)] {
        onChange(velk::connectivityKinds(*information));
    };
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, context, report);
    QObject::connect(information, &QNetworkInformation::transportMediumChanged, context, report);
    return context;
}
