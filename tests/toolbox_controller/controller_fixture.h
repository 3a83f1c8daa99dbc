/*
 * Builds a controller on in-memory and hand-set services and runs its coroutines to their end.
 * SetUp makes the services, and the test then creates the controller itself, so it can first put a
 * record into the preferences for loading to find. TearDown waits for the queued saves before it
 * disposes and destroys the controller.
 */
#pragma once

#include "controller_fakes.h"

#include "core/json/json_value.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/data/dashboard_store.h"
#include "platform/in_memory_preferences_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

inline const QString dashboardKey = QStringLiteral("velk.toolbox.dashboard.v1");
inline const QString backupKey = QStringLiteral("velk.toolbox.dashboard.v1.backup");

// A controller over an in-memory store, a hand-set clock and a scripted repository.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock =
            std::make_shared<FakeClock>(Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value());
        monotonic = std::make_shared<ManualMonotonic>();
        repository = std::make_shared<FakeEnvironmentRepository>();
    }

    void TearDown() override
    {
        // Let every queued save finish while the store is still there.
        if (controller) {
            EXPECT_TRUE(waitUntil([this] { return controller->record().pendingSaves() == 0; }));
            controller->dispose();
        }
        controller.reset();
        drainEvents();
    }

    DashboardController& create()
    {
        DashboardControllerServices services;
        // The store is handed the object, not a share in it, so the fixture's pointer must keep
        // the preferences alive for as long as the controller.
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = repository;
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = monotonic;
        // A constant makes whatever is drawn from this source repeatable.
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        // The lambda captures the fixture. The connection ends with the controller, which the
        // fixture owns.
        QObject::connect(controller.get(), &DashboardController::changed, [this] { ++notifications; });
        return *controller;
    }

    // Creates the controller and loads it to the end.
    DashboardController& createLoaded()
    {
        create();
        EXPECT_TRUE(runTask(controller->load()).done);
        EXPECT_TRUE(controller->record().loaded());
        // Loading may notify as well, so the count restarts here and covers only what the test
        // does.
        notifications = 0;
        return *controller;
    }

    // Without a value the result is T{}, so a failed bool task returns false. The expectations
    // above that return have then already failed the test, so an EXPECT_FALSE around the call
    // cannot hide the error.
    template <typename T> T finish(QCoro::Task<T> task)
    {
        auto outcome = runTask(std::move(task));
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.error);
        if constexpr (!std::is_void_v<T>)
            return outcome.value.value_or(T{});
    }

    // The stored main record, parsed.
    JsonValue stored() const
    {
        // A missing record and one that does not parse both give a default JsonValue, so tests can
        // poll this while a save is still queued.
        const auto text = preferences->string(dashboardKey);
        if (!text)
            return JsonValue();
        return JsonValue::parse(*text).value_or(JsonValue());
    }

    // Moves the clock alone. The stopwatch follows the monotonic source, which is stepped
    // separately.
    void advance(std::chrono::microseconds step) { clock->advance(step.count()); }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<ManualMonotonic> monotonic;
    std::shared_ptr<FakeEnvironmentRepository> repository;
    std::unique_ptr<DashboardController> controller;
    int notifications = 0;
};

} // namespace velk::test
