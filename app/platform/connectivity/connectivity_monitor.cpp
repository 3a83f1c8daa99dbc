/*
 * Answers connectivity queries and change subscriptions through the Qt network module, whose
 * integer reports are turned into ConnectionKind lists here. A query awaits the module's loading
 * and throws when it gets no result. A subscription fetches the module without awaiting and stays
 * silent when there is none.
 */
#include "platform/connectivity/connectivity_monitor.h"

#include "platform/qt_network.h"

#include <QObject>

#include <algorithm>
#include <stdexcept>

namespace velk {

namespace {

Connectivity connectivityOf(const QList<int>& kinds)
{
    Connectivity connectivity;
    // Casts by position: 0 becomes none, 1 wifi, 5 vpn, so the enum's order must match the numbers
    // the module sends.
    for (const int kind : kinds)
        connectivity.append(ConnectionKind(kind));
    return connectivity;
}

class QtConnectivitySubscription : public ConnectivitySubscription {
public:
    explicit QtConnectivitySubscription(std::function<void(const Connectivity&)> onChange)
    {
        const QtNetwork* network = qtNetwork();
        if (!network)
            return;
        std::function<void(const QList<int>&)> report =
            [onChange = std::move(onChange)](const QList<int>& kinds) { onChange(connectivityOf(kinds)); };
        m_context.reset(network->velk_connectivity_watch(&report));
    }

private:
    std::unique_ptr<QObject> m_context;
};

} // namespace

bool sameConnectionKinds(const Connectivity& a, const Connectivity& b)
{
    const auto holdsAll = [](const Connectivity& outer, const Connectivity& inner) {
        return std::all_of(inner.begin(), inner.end(),
                           [&outer](ConnectionKind kind) { return outer.contains(kind); });
    };
    // Both directions are needed: {wifi} lies within {wifi, vpn} but not the reverse, while {wifi,
    // wifi} and {wifi} count as the same.
    return holdsAll(a, b) && holdsAll(b, a);
}

QCoro::Task<Connectivity> QtConnectivityMonitor::current()
{
    auto loading = loadQtNetwork();
    const QtNetwork* network = co_await loading;
    QList<int> kinds;
    if (!network || !network->velk_connectivity_now(&kinds))
        throw std::runtime_error("no network information backend");
    co_return connectivityOf(kinds);
}

std::unique_ptr<ConnectivitySubscription>
QtConnectivityMonitor::watch(std::function<void(const Connectivity&)> onChange)
{
    return std::make_unique<QtConnectivitySubscription>(std::move(onChange));
}

} // namespace velk
