/*
 * Sets up what tests of the toolbox's manage pages share: a controller over preferences held in
 * memory, a clock that starts at a fixed time, and on demand a window to show pages in. A test
 * first calls create() or createLoaded(), then push() to show a page built on that controller. It
 * reads the outcome from the record, message() or the confirmation dialog. TearDown() takes these
 * apart in the reverse direction, window before controller.
 */
#pragma once

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/time/clock.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/stopwatch_measure.h"
#include "features/toolbox/data/dashboard_store.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "support/test_support.h"
#include "support/unavailable_environment_repository.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace velk::test {

// A controller over an in-memory store and a fixed clock, shown in a navigator window.
class ManageTest : public ::testing::Test {
protected:
    // The controller is not created here, so a test can prepare the preferences or the clock
    // before it calls create().
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock =
            std::make_shared<FakeClock>(Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value());
    }

    // The order matters: pending saves end first, then the controller is disposed, then the window
    // goes while the controller object still exists, because its pages may point to it.
    void TearDown() override
    {
        if (controller) {
            waitUntil([this] { return controller->record().pendingSaves() == 0; });
            controller->dispose();
        }
        // Deletes the navigator, the message bar and the pages along with it; their pointers are
        // cleared to match. Without a window this deletes null, which does nothing.
        delete host;
        host = nullptr;
        navigator = nullptr;
        bar = nullptr;
        drainEvents();
        // Freed only after the events are drained, so that deletions the widgets had postponed are
        // done by then.
        controller.reset();
        drainEvents();
        PlatformAppearance::instance().clearOverrides();
    }

    // Builds the controller without loading it. The dashboard store and the calculator history use
    // the same preferences, so a test can look at or disturb both in one place.
    DashboardController& create()
    {
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<SteadyMonotonicSource>();
        // A fixed value makes every random choice repeatable.
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        return *controller;
    }

    DashboardController& createLoaded()
    {
        create();
        // EXPECT and not ASSERT, since an ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(run(controller->load()));
        EXPECT_TRUE(controller->record().loaded());
        return *controller;
    }

    // Runs a task to its end; false when it did not end or raised.
    bool run(QCoro::Task<> task) { return completes(std::move(task)); }

    // The task's value; none when it did not end or raised.
    template <typename T> std::optional<T> finish(QCoro::Task<T> task)
    {
        return runTask(std::move(task)).value;
    }

    // A navigator window with a plain root page; pages are pushed over it.
    PageNavigator& window()
    {
        // Built on the first call and reused afterwards, so tests that show nothing never open a
        // window.
        if (!navigator) {
            host = new QWidget;
            auto* column = new QVBoxLayout(host);
            column->setContentsMargins(0, 0, 0, 0);
            navigator = new PageNavigator(host);
            navigator->setRootPage(new QWidget);
            column->addWidget(navigator);
            // A child of the host but not in its layout, so it takes no room from the pages.
            bar = new TransientMessageBar(host);
            host->resize(900, 700);
            host->show();
        }
        return *navigator;
    }

    // Opens the window if needed, and returns once the events that the new page caused are
    // handled.
    void push(QWidget* page)
    {
        window().push(QStringLiteral("/test"), page);
        drainEvents();
    }

    // Declared before the controller, so it is destroyed after it; the dashboard store was handed
    // these preferences by reference.
    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::unique_ptr<DashboardController> controller;
    QWidget* host = nullptr;
    PageNavigator* navigator = nullptr;
    // Null until window() is called, and message() is then empty.
    TransientMessageBar* bar = nullptr;

    // The message the window shows now; empty when none.
    QString message() const { return bar && bar->isShowing() ? bar->text() : QString(); }

    // The confirmation dialog open now, or none.
    static QDialog* confirmation()
    {
        // Looks for a visible dialog, since one that was already answered may still exist while it
        // waits to be deleted.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->objectName() == QStringLiteral("toolbox.confirm") && dialog->isVisible())
                return dialog;
        }
        // Otherwise takes the active modal widget, whatever its object name; the result is null if
        // that is not a QDialog.
        if (QApplication::activeModalWidget())
            return qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return nullptr;
    }
    // Answers the open confirmation.
    static bool answer(bool confirm)
    {
        // The dialog may open some time after the click that asks for it. False means that none
        // came.
        if (!waitUntil([] { return confirmation() != nullptr; }))
            return false;
        QDialog* dialog = confirmation();
        confirm ? dialog->accept() : dialog->reject();
        drainEvents();
        return true;
    }
    // One day in microseconds, 86400000000. That is too large for 32 bits, so the product starts
    // with a 64-bit factor.
    static constexpr qint64 kDay = 24LL * 60 * 60 * 1000000;
};

} // namespace velk::test
