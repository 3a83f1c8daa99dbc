#pragma once

#include "features/toolbox/application/dashboard_record.h"
#include "support/fake_clipboard.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/theme_context.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/presentation/tools/calculator_content.h"
#include "platform/in_memory_preferences_store.h"
#include "support/unavailable_environment_repository.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// Time stands at zero, so a duration measured between two readings is zero as well.
class CalculatorStillMonotonic : public MonotonicSource {
public:
    std::chrono::microseconds now() const override { return std::chrono::microseconds(0); }
};

// A loaded controller over an in-memory store, a clipboard double and a window with a navigator
// and a message bar, so the calculator's pages and messages are real.
class CalculatorScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock = std::make_shared<FakeClock>(
            Instant::parse(QStringLiteral("2025-06-10T08:00:00.000Z")).value(), QTimeZone::utc());
        timers = std::make_shared<FakeTimerSource>();
        // This setting is static and outlives the test, so TearDown resets it; otherwise the next
        // test would start with this clock.
        ClockServices::set({clock, timers});
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<CalculatorStillMonotonic>();
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        inputs = std::make_unique<ToolInputs>();
        clipboard = std::make_shared<FakeClipboard>();
        // A fatal failure in SetUp skips the test body, while TearDown still runs.
        ASSERT_TRUE(completes(controller->load()));
    }

    void TearDown() override
    {
        // Dialogs left open by a test are closed before their window is destroyed. All widgets are
        // searched, not just top-level ones, because a dialog may be embedded in a page's window.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        drainEvents();
        window.reset();
        // Saves still under way need the controller, so they finish before it is disposed of.
        waitUntil([this] { return controller->record().pendingSaves() == 0; });
        inputs->dispose();
        controller->dispose();
        inputs.reset();
        controller.reset();
        drainEvents();
        ClockServices::reset();
    }

    // The calculator in a window with a navigator and a message bar.
    CalculatorContent* show(bool expanded, int width = 420, std::function<void()> openConverter = {})
    {
        // A second call deletes the earlier window and the widgets in it, so a content pointer
        // from a previous show() must not be used afterwards.
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        messages = new TransientMessageBar(window.get());
        auto* root = new QWidget;
        auto* rootColumn = new QVBoxLayout(root);
        auto* content = new CalculatorContent(controller.get(), inputs->calculatorExpression(), expanded,
                                              std::move(openConverter), {}, clipboard, root);
        rootColumn->addWidget(content);
        rootColumn->addStretch(1);
        navigator->setRootPage(root);
        window->resize(width, 900);
        window->show();
        // Lets the layout settle, so that tests can read positions and visibility straight away.
        drainEvents();
        return content;
    }

    // Empty while no message is showing, which lets a test wait for a message by waiting for
    // non-empty text.
    QString lastMessage() const { return messages && messages->isShowing() ? messages->text() : QString(); }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
    std::unique_ptr<DashboardController> controller;
    std::unique_ptr<ToolInputs> inputs;
    std::shared_ptr<FakeClipboard> clipboard;
    std::unique_ptr<QWidget> window;
    // Both are children of window and are deleted with it.
    PageNavigator* navigator = nullptr;
    TransientMessageBar* messages = nullptr;
};

} // namespace velk::test
