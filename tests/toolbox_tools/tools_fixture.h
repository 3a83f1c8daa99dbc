#pragma once

#include "features/toolbox/application/dashboard_record.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include "core/design/theme_context.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/data/dashboard_store.h"
#include "platform/in_memory_preferences_store.h"
#include "support/unavailable_environment_repository.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace velk::test {

// A monotonic source that only moves when told.
class StillMonotonic : public MonotonicSource {
public:
    // Two readings differ by zero, so time measured from this source does not grow even when the
    // test moves the fake clock.
    std::chrono::microseconds now() const override { return std::chrono::microseconds(0); }
};

// A loaded controller over an in-memory store and a hand-set clock that the tool views share.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock = std::make_shared<FakeClock>(
            Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value(), QTimeZone::systemTimeZone());
        timers = std::make_shared<FakeTimerSource>();
        // These services are reached through static calls, so TearDown has to reset them or a
        // later test could find this test's clock.
        ClockServices::set({clock, timers});
        DashboardControllerServices services;
        // The store is built from the object, not the shared pointer; the fixture's own member
        // keeps it alive until after the controller is gone.
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<StillMonotonic>();
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        inputs = std::make_unique<ToolInputs>();
    }

    // A failed ASSERT returns from load() alone, so the calling test runs on with the failure
    // recorded.
    void load()
    {
        ASSERT_TRUE(completes(controller->load()));
        ASSERT_TRUE(controller->record().loaded());
    }

    void TearDown() override
    {
        closeDialogs();
        views.clear();
        if (controller) {
            // Saves still pending get time to finish, since the controller is disposed right
            // after.
            waitUntil([this] { return controller->record().pendingSaves() == 0; });
            inputs->dispose();
            controller->dispose();
        }
        inputs.reset();
        controller.reset();
        drainEvents();
        ClockServices::reset();
    }

    // Shows a view at a width, so layouts and visibility are real.
    template <typename W> W* show(W* view, int width = 420)
    {
        auto holder = std::make_unique<QWidget>();
        holder->resize(width, 600);
        // The holder becomes the parent and deletes the view, so the caller's pointer is valid
        // until TearDown clears views.
        view->setParent(holder.get());
        view->resize(width, view->sizeHint().height());
        holder->show();
        view->show();
        drainEvents();
        views.push_back(std::move(holder));
        return view;
    }

    static QDialog* openDialog()
    {
        // allWidgets() promises no order, so with two visible dialogs either may be returned; keep
        // one open at a time.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    static void closeDialogs()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        drainEvents();
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
    std::unique_ptr<DashboardController> controller;
    std::unique_ptr<ToolInputs> inputs;
    std::vector<std::unique_ptr<QWidget>> views;
};

} // namespace velk::test
