#pragma once

#include "core/system/timer_source.h"
#include "features/environment/domain/dashboard_environment_repository.h"
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/http/http_cancel_token.h"
#include "platform/location/location_permission.h"
#include "platform/location/position_source.h"

#include <QCoroTask>
#include <QObject>
#include <QQueue>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

// One listener's run of the location stream: the device's positions, or failing that an IP
// lookup on every change of connectivity. The run's flags are read again after every wait, so a
// road that was cancelled or left while a test, a naming or a lookup was under way emits nothing.
class LocationRun : public std::enable_shared_from_this<LocationRun> {
public:
    struct Services {
        std::shared_ptr<PositionSource> positions;
        std::shared_ptr<LocationPermission> permission;
        ConnectivityMonitorFactory connectivity;
        std::shared_ptr<TimerSource> timers;
        // Names a device fix offline; may throw.
        std::function<QCoro::Task<DashboardLocation>(PositionFix)> nameFix;
        // One IP lookup: a place or none; never throws.
        std::function<QCoro::Task<std::optional<DashboardLocation>>(HttpCancelToken)> lookUp;
    };

    // Without the device falls back to IP lookups this long after the start.
    static constexpr std::chrono::milliseconds deviceFallback{12000};

    LocationRun(Services services, bool deviceAllowed, bool networkAllowed,
                DashboardEnvironmentRepository::LocationListener listener);

    // Begins on the next turn of the event loop, never inside the caller.
    void start();
    // Ends the run: no event is emitted after this.
    void cancel();

private:
    QCoro::Task<> useDevice();
    void useNetwork();
    void onFix(const PositionFix& fix);
    QCoro::Task<> nameFixes();
    QCoro::Task<> followConnectivity();
    void onConnectivity(const Connectivity& state);
    QCoro::Task<> handleStates();
    void emitEvent(const DashboardEnvironmentRepository::LocationEvent& event);

    Services m_services;
    bool m_deviceAllowed;
    bool m_networkAllowed;
    DashboardEnvironmentRepository::LocationListener m_listener;

    bool m_cancelled = false;
    bool m_network = false;
    // Without IP lookups, a road that would switch to them says "no place" once instead.
    bool m_offlineNoneSent = false;
    std::unique_ptr<TimerHandle> m_fallback;
    std::unique_ptr<PositionSubscription> m_positions;
    std::unique_ptr<ConnectivitySubscription> m_changes;
    HttpCancelToken m_lookups;

    QQueue<PositionFix> m_fixes;
    bool m_namingFixes = false;
    QQueue<Connectivity> m_states;
    bool m_handlingStates = false;
    std::optional<Connectivity> m_lastState;
    // Owns the pending start; destroyed with the run.
    QObject m_context;
};

} // namespace velk
