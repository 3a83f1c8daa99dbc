/*
 * Runs one location stream as a small state machine on the event loop. It begins with the device
 * if allowed, and useNetwork is the single way over to IP lookups, whether the device is off,
 * refused, failing or too slow. m_network is never cleared, so that switch is final for the run.
 * Fixes and connectivity states each wait in a queue emptied by one coroutine at a time, which
 * keeps events in order of arrival. Every event leaves through emitEvent.
 */
#include "features/environment/data/location_run.h"

#include <QTimer>

namespace velk {

LocationRun::LocationRun(Services services, bool deviceAllowed, bool networkAllowed,
                         DashboardEnvironmentRepository::LocationListener listener)
    : m_services(std::move(services)), m_deviceAllowed(deviceAllowed), m_networkAllowed(networkAllowed),
      m_listener(std::move(listener))
{
}

void LocationRun::start()
{
    // The run must already be owned by a shared_ptr; otherwise this reference is empty and the
    // stream never begins.
    std::weak_ptr<LocationRun> weak = weak_from_this();
    QTimer::singleShot(0, &m_context, [weak] {
        auto self = weak.lock();
        if (!self || self->m_cancelled)
            return;
        if (self->m_deviceAllowed)
            self->useDevice();
        else
            self->useNetwork();
    });
}

void LocationRun::cancel()
{
    // Waiting coroutines test this flag when they resume and then stop. Clearing the listener also
    // releases whatever it captured.
    m_cancelled = true;
    m_fallback.reset();
    m_positions.reset();
    m_changes.reset();
    m_lookups.cancel();
    m_listener = nullptr;
}

void LocationRun::emitEvent(const DashboardEnvironmentRepository::LocationEvent& event)
{
    if (m_cancelled || !m_listener)
        return;
    // The listener may cancel the run from inside; keep it alive for the call.
    auto listener = m_listener;
    listener(event);
}

QCoro::Task<> LocationRun::useDevice()
{
    // Callers drop the returned task, so this reference keeps the run alive across the waits.
    auto self = shared_from_this();
    try {
        auto serviceEnabledTask = m_services.positions->serviceEnabled();
        const bool enabled = co_await serviceEnabledTask;
        if (m_cancelled)
            co_return;
        if (!enabled) {
            useNetwork();
            co_return;
        }
        auto currentTask = m_services.permission->current();
        const LocationPermissionState permission = co_await currentTask;
        if (m_cancelled)
            co_return;
        if (permission != LocationPermissionState::whileInUse &&
            permission != LocationPermissionState::always) {
            useNetwork();
            co_return;
        }
        std::weak_ptr<LocationRun> weak = self;
        // The 12000 ms count from here, after the service and permission checks. The callback
        // holds a weak reference because the run owns the timer, and a strong one would form a
        // cycle.
        m_fallback = m_services.timers->startSingleShot(deviceFallback, [weak] {
            if (auto run = weak.lock())
                run->useNetwork();
        });
        m_positions = m_services.positions->watch(
            [weak](const PositionFix& fix) {
                if (auto run = weak.lock())
                    run->onFix(fix);
            },
            [weak] {
                if (auto run = weak.lock())
                    run->useNetwork();
            });
    } catch (...) {
        useNetwork();
    }
}

void LocationRun::onFix(const PositionFix& fix)
{
    // Once the run has gone over to lookups, a late fix must not compete with their results.
    if (m_cancelled || m_network)
        return;
    // A fix that arrives while another is being named just waits; the running loop takes it next,
    // so places are not emitted out of order.
    m_fixes.enqueue(fix);
    if (!m_namingFixes)
        nameFixes();
}

QCoro::Task<> LocationRun::nameFixes()
{
    auto self = shared_from_this();
    m_namingFixes = true;
    while (!m_fixes.isEmpty() && !m_cancelled && !m_network) {
        const PositionFix fix = m_fixes.dequeue();
        std::optional<DashboardLocation> place;
        try {
            auto nameFixTask = m_services.nameFix(fix);
            place = co_await nameFixTask;
        } catch (...) {
            place.reset();
        }
        if (m_cancelled || m_network)
            break;
        if (!place) {
            // Naming failed (a malformed table entry): the device road is given up.
            m_namingFixes = false;
            useNetwork();
            co_return;
        }
        // An invalid place is skipped without stopping the fallback timer, so a device that yields
        // nothing usable still ends in useNetwork. After a valid place, "no place" may be sent
        // once more if the device fails later.
        if (place->valid()) {
            m_fallback.reset();
            m_offlineNoneSent = false;
            emitEvent(place);
        }
    }
    m_fixes.clear();
    m_namingFixes = false;
}

void LocationRun::useNetwork()
{
    if (m_cancelled || m_network)
        return;
    m_fallback.reset();
    if (!m_networkAllowed) {
        // No IP lookup without the user's approval: say once that there is no place and keep
        // listening to the device, whose late fix still counts.
        if (!m_offlineNoneSent) {
            m_offlineNoneSent = true;
            emitEvent(std::nullopt);
        }
        return;
    }
    // Set before the subscription is dropped and the connectivity coroutine starts, so that later
    // calls of useNetwork return at once and nameFixes leaves its loop after its wait.
    m_network = true;
    m_positions.reset();
    m_fixes.clear();
    followConnectivity();
}

QCoro::Task<> LocationRun::followConnectivity()
{
    auto self = shared_from_this();
    std::shared_ptr<ConnectivityMonitor> monitor =
        m_services.connectivity ? m_services.connectivity() : nullptr;
    if (!monitor) {
        emitEvent(std::nullopt);
        co_return;
    }
    Connectivity first;
    try {
        auto currentTask = monitor->current();
        first = co_await currentTask;
    } catch (...) {
        first = {};
    }
    if (m_cancelled)
        co_return;
    std::weak_ptr<LocationRun> weak = self;
    // Subscribed before the first state is handled: handling it can call the listener, which may
    // cancel the run, and cancel() must find the subscription to drop it.
    m_changes = monitor->watch([weak, monitor](const Connectivity& state) {
        if (auto run = weak.lock())
            run->onConnectivity(state);
    });
    onConnectivity(first);
}

void LocationRun::onConnectivity(const Connectivity& state)
{
    if (m_cancelled)
        return;
    // Compares with the last state reported, not the last one handled. Two reports of no
    // connection in a row give one event, and a failed lookup is not repeated until the connection
    // kinds change.
    if (m_lastState && sameConnectionKinds(*m_lastState, state))
        return;
    m_lastState = state;
    m_states.enqueue(state);
    if (!m_handlingStates)
        handleStates();
}

QCoro::Task<> LocationRun::handleStates()
{
    auto self = shared_from_this();
    m_handlingStates = true;
    while (!m_states.isEmpty() && !m_cancelled) {
        const Connectivity state = m_states.dequeue();
        // Without a connection the answer is known, so no lookup is spent on it.
        if (state == Connectivity{ConnectionKind::none}) {
            emitEvent(std::nullopt);
            continue;
        }
        std::optional<DashboardLocation> place;
        try {
            auto lookUpTask = m_services.lookUp(m_lookups);
            place = co_await lookUpTask;
        } catch (...) {
            place.reset();
        }
        if (m_cancelled)
            break;
        // A failed lookup is emitted as "no place", unlike an invalid device fix, which is passed
        // over in silence.
        emitEvent(place);
    }
    m_handlingStates = false;
}

} // namespace velk
