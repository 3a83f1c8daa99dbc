/*
 * Builds the window, store, clock and timers a dashboard page runs on, fresh for each test, and
 * takes them down in a fixed order. SetUp() leaves out the controller and the page; createPage()
 * makes both and waits for the record to load, while a test that must act on the controller before
 * the page exists calls createController() first. Time is moved with advance(), and dialog() and
 * message() read what is on screen.
 */
#pragma once

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/stopwatch_measure.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "support/test_support.h"
#include "support/unavailable_environment_repository.h"

#include <QCoroTask>
#include <QDialog>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace velk::test {

// A window with a page stack and a message bar, a controller over an in-memory store, a hand-set
// clock and timers, and the application's lifecycle held by the test. The wisdom tools' views are
// installed as the application does at start.
class DashboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installWisdomToolViews(ToolViewRegistry::instance());
        // The theme context is shared by the whole process, so a test that runs after another
        // finds the theme already applied and leaves it.
        if (!ThemeContext::instance().isApplied())
            ThemeContext::instance().apply(Brightness::light);
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock =
            std::make_shared<FakeClock>(Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value());
        timers = std::make_shared<FakeTimerSource>();
        lifecycle = std::make_unique<AppLifecycle>();
        root = std::make_unique<QWidget>();
        root->resize(1000, 800);
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(root.get());
        layout->addWidget(navigator);
        bar = new TransientMessageBar(root.get());
    }

    void TearDown() override
    {
        // Saves still under way get to finish while the store and controller exist; a wait that
        // fails is not reported.
        if (controller)
            waitUntil([this] { return controller->record().pendingSaves() == 0; });
        for (QDialog* dialog : root->findChildren<QDialog*>())
            delete dialog;
        // The widgets go before the controller and inputs, because the page was given plain
        // pointers to both.
        root.reset();
        if (controller)
            controller->dispose();
        inputs.reset();
        controller.reset();
        drainEvents();
    }

    DashboardController& createController()
    {
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<SteadyMonotonicSource>();
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        inputs = std::make_unique<ToolInputs>();
        return *controller;
    }

    // What the home page gives its dashboard page, over this fixture's parts.
    DashboardPage::Services pageServices() const
    {
        DashboardPage::Services services;
        services.lifecycle = lifecycle.get();
        services.clock = clock;
        services.timers = timers;
        return services;
    }

    // The page as the home page makes it, shown in the window, with the controller loaded.
    DashboardPage& createPage(bool show = true)
    {
        if (!controller)
            createController();
        page = new DashboardPage(controller.get(), inputs.get(), pageServices());
        navigator->setRootPage(page);
        // With show false the caller can first put root into another window and show that one.
        if (show)
            root->show();
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value;
        // after a failed wait the page is still returned.
        EXPECT_TRUE(waitUntil([this] { return controller->record().loaded(); }));
        drainEvents();
        return *page;
    }

    void advance(std::chrono::milliseconds step)
    {
        // The clock moves before the timers, so a callback that fires during the step reads the
        // new time. The clock takes microseconds: a step of 1500 ms is passed as 1500000.
        clock->advance(std::chrono::duration_cast<std::chrono::microseconds>(step).count());
        timers->advance(step);
        drainEvents();
    }

    template <typename T> T* dialog(const QString& name) const
    {
        // A dialog that was closed may still be a child of root, so hidden ones are passed over.
        for (T* d : root->findChildren<T*>(name)) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    QString message() const { return bar->isShowing() ? bar->text() : QString(); }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
    std::unique_ptr<AppLifecycle> lifecycle;
    // Deleted by the fixture: a test that gives it another parent must take it back out before
    // that parent goes, or it would be deleted twice. The navigator and the bar are its children
    // and go with it.
    std::unique_ptr<QWidget> root;
    PageNavigator* navigator = nullptr;
    TransientMessageBar* bar = nullptr;
    std::unique_ptr<DashboardController> controller;
    std::unique_ptr<ToolInputs> inputs;
    DashboardPage* page = nullptr;
};

} // namespace velk::test
