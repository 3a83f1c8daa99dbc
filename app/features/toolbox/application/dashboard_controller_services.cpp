/*
 * Builds the set of services the dashboard controller runs on, with one PreferencesStore shared by
 * the toolbox record and the calculator history.
 */
#include "features/toolbox/application/dashboard_controller_services.h"

#include "features/environment/data/environment_repository.h"
#include "features/toolbox/data/dashboard_store.h"
#include "platform/preferences_store.h"

namespace velk {

std::shared_ptr<DashboardStore> applicationDashboardStore(std::shared_ptr<PreferencesStore> preferences)
{
    // The record store keeps a reference to the preferences store; its deleter keeps that alive.
    PreferencesStore& store = *preferences;
    // The deleter sits in the control block and is destroyed after it has deleted the
    // DashboardStore, so the preferences store outlives the reference held to it. The reference is
    // taken before the pointer is moved, which keeps the order of the two arguments irrelevant.
    return std::shared_ptr<DashboardStore>(
        new DashboardStore(store), [preferences = std::move(preferences)](DashboardStore* s) { delete s; });
}

DashboardControllerServices applicationDashboardServices(std::shared_ptr<PreferencesStore> preferences,
                                                         HttpClient http, const QString& assetsPath)
{
    DashboardControllerServices services;
    // Copied, not moved, because the calculator history below needs the same pointer.
    services.store = applicationDashboardStore(preferences);
    services.environment = std::make_shared<EnvironmentRepository>(
        EnvironmentRepository::platformServices(std::move(http), assetsPath));
    services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
    services.clock = std::make_shared<SystemClock>();
    services.monotonic = std::make_shared<SteadyMonotonicSource>();
    return services;
}

} // namespace velk
