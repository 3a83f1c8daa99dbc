#pragma once

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>

namespace velk {

enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

// The kinds of connection up now; exactly {none} when offline.
using Connectivity = QList<ConnectionKind>;

// Whether two reports name the same kinds, order and repeats aside.
bool sameConnectionKinds(const Connectivity& a, const Connectivity& b);

class ConnectivitySubscription {
public:
    virtual ~ConnectivitySubscription() = default;
};

// The platform's network reachability.
class ConnectivityMonitor {
public:
    virtual ~ConnectivityMonitor() = default;
    // The connectivity now; throws when the platform cannot tell.
    virtual QCoro::Task<Connectivity> current() = 0;
    // Reports each change on the UI thread, never from inside this call.
    virtual std::unique_ptr<ConnectivitySubscription>
    watch(std::function<void(const Connectivity&)> onChange) = 0;
};

// Makes a monitor, or none where the platform has no such service at all.
using ConnectivityMonitorFactory = std::function<std::shared_ptr<ConnectivityMonitor>()>;

// QNetworkInformation. Qt reports one reachability and one medium, so a report holds one kind.
// When no backend loads (no NetworkManager, as in containers) the first query fails, which the
// caller treats as an unknown state, rather than the monitor counting as missing.
class QtConnectivityMonitor : public ConnectivityMonitor {
public:
    QCoro::Task<Connectivity> current() override;
    std::unique_ptr<ConnectivitySubscription>
    watch(std::function<void(const Connectivity&)> onChange) override;
};

} // namespace velk
