#pragma once

#include "features/environment/domain/dashboard_environment_repository.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/stopwatch_measure.h"
#include "platform/http/http_client.h"

#include "core/system/secure_random.h"
#include "core/time/clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace velk {

class DashboardStore;
class PreferencesStore;

// What the controller works with; tests hand in doubles.
struct DashboardControllerServices {
    std::shared_ptr<DashboardStore> store;
    std::shared_ptr<DashboardEnvironmentRepository> environment;
    std::shared_ptr<CalculatorHistoryStore> calculatorHistory;
    std::shared_ptr<const Clock> clock;
    // Measures the stopwatch; monotonic, so a change of the wall clock never moves it.
    std::shared_ptr<MonotonicSource> monotonic;
    // The calculator's rand(): numbers from 0 up to but excluding 1.
    std::function<double()> random;
    // The dice; the system's generator when none is given.
    std::shared_ptr<SecureRandom> secureRandom;
};

// The toolbox record's store over the application's preferences store, which it keeps alive.
std::shared_ptr<DashboardStore> applicationDashboardStore(std::shared_ptr<PreferencesStore> preferences);

// The services of the running application over its preferences store: the system clocks, the
// record and calculator history stores, and the environment repository with the platform's
// positioning and connectivity, `http` for its web services and the naming tables under
// `assetsPath`.
DashboardControllerServices applicationDashboardServices(std::shared_ptr<PreferencesStore> preferences,
                                                         HttpClient http, const QString& assetsPath);

} // namespace velk
