/*
 * Sets up what a fuel screen needs to run in a test: a loaded dashboard controller, tool inputs on
 * in-memory preferences, a fixed clock and a scripted location source. SetUp builds these and
 * overrides the global theme, locales, clock services and motion setting; TearDown takes them
 * apart in the reverse direction and undoes all overrides but the theme. A test calls show to put
 * its widget in a window, then feeds location events through the environment and reads the outcome
 * from the widget, the preferences or the message bar.
 */
#pragma once

#include "features/toolbox/application/dashboard_record.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/data/fuel_settings_store.h"
#include "platform/in_memory_preferences_store.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk::test {

// Time on this source stands still at zero, so no interval measured with it ever grows.
class FuelStillMonotonic : public MonotonicSource {
public:
    std::chrono::microseconds now() const override { return std::chrono::microseconds(0); }
};

// Location runs the test answers by hand.
class FuelScriptedEnvironment : public DashboardEnvironmentRepository {
public:
    // One watchLocations call: what it asked for, the listener to answer and whether it was
    // dropped. The list and the subscription share it, so a test can still inspect a run after the
    // subscription is gone.
    struct Run {
        QString languageTag;
        bool deviceAllowed = false;
        bool networkAllowed = false;
        LocationListener listener;
        bool cancelled = false;
    };
    class Subscription : public LocationSubscription {
    public:
        explicit Subscription(std::shared_ptr<Run> run) : m_run(std::move(run)) {}
        // Destroying the subscription is the only way a run gets cancelled; the run itself stays
        // in the list.
        ~Subscription() override { m_run->cancelled = true; }

    private:
        std::shared_ptr<Run> m_run;
    };

    // Only records the request. No event is sent from here, so the caller waits until the test
    // calls deliver.
    std::unique_ptr<LocationSubscription> watchLocations(const QString& languageTag, bool deviceAllowed,
                                                         bool networkAllowed,
                                                         LocationListener listener) override
    {
        runs.push_back(
            std::make_shared<Run>(Run{languageTag, deviceAllowed, networkAllowed, std::move(listener)}));
        return std::make_unique<Subscription>(runs.back());
    }
    // Finishes without suspending, so tests need no extra wait for conditions; the two lookups
    // below do the same.
    QCoro::Task<DashboardEnvironment> conditions(DashboardLocation location) override
    {
        co_return DashboardEnvironment(location);
    }
    QCoro::Task<QList<DashboardLocation>> searchLocations(QString, QString) override { co_return {}; }
    QCoro::Task<DashboardLocation> locationAt(QString, double latitude, double longitude,
                                              std::optional<double>, std::optional<double>,
                                              std::optional<Instant>, DashboardLocationSource source) override
    {
        DashboardLocation location;
        location.latitude = latitude;
        location.longitude = longitude;
        location.source = source;
        co_return location;
    }
    // Answers the newest run still going.
    void deliver(const LocationEvent& event)
    {
        // Goes backwards because the newest run is last, and skips cancelled ones. With no run
        // left the event is dropped silently.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (!(*it)->cancelled) {
                (*it)->listener(event);
                // Leaves before the iterator is used again: a listener that starts a new watch
                // makes the vector grow, which can invalidate it.
                return;
            }
        }
    }
    int activeRuns() const
    {
        int count = 0;
        for (const auto& run : runs)
            count += run->cancelled ? 0 : 1;
        return count;
    }

    std::vector<std::shared_ptr<Run>> runs;
};

// A loaded controller, the run-long inputs with the fuel store, a window with a navigator, a
// message bar and a lifecycle; the device locales fixed.
class FuelScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        // A bare "en" carries no region, so neither the machine's locale nor this one supplies a
        // fuel region unless a test calls setLocales.
        Localization::instance().setDeviceLocalesForTesting(QList<LocaleTag>{*LocaleTag::parse(u"en")});
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock = std::make_shared<FakeClock>(
            Instant::parse(QStringLiteral("2025-06-10T08:00:00.000Z")).value(), QTimeZone::utc());
        timers = std::make_shared<FakeTimerSource>();
        // The global services get the same clock and timers that the test holds, so both see the
        // same time.
        ClockServices::set({clock, timers});
        environment = std::make_shared<FuelScriptedEnvironment>();
        DashboardControllerServices services;
        // This store receives the object and not the shared pointer, so the fixture's own member
        // is what keeps the preferences alive until the controller is gone.
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = environment;
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<FuelStillMonotonic>();
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
        inputs = std::make_unique<ToolInputs>();
        inputs->setPreferences(preferences);
        // A failed load ends SetUp here and skips the test body, but TearDown still runs.
        ASSERT_TRUE(completes(controller->load()));
        PlatformAppearance::Overrides motion;
        // Set explicitly so that the result does not depend on the motion setting of the machine.
        motion.reducedMotion = false;
        PlatformAppearance::instance().setOverrides(motion);
    }

    void TearDown() override
    {
        // The window goes first, while the controller and inputs its widgets may use still exist;
        // draining then runs the deletions they have posted.
        window.reset();
        drainEvents();
        // Saves still under way need the controller and its store, so they must finish before
        // either is disposed of.
        waitUntil([this] { return controller->record().pendingSaves() == 0; });
        inputs->dispose();
        controller->dispose();
        inputs.reset();
        controller.reset();
        drainEvents();
        // These objects outlive the test, so overrides left in place would leak into the next one.
        ClockServices::reset();
        PlatformAppearance::instance().clearOverrides();
        Localization::instance().setDeviceLocalesForTesting(std::nullopt);
    }

    // Every tag must parse, as the result is dereferenced unchecked. TearDown removes the
    // override.
    void setLocales(const QList<const char16_t*>& tags)
    {
        QList<LocaleTag> locales;
        for (const char16_t* tag : tags)
            locales.append(*LocaleTag::parse(QStringView(tag)));
        Localization::instance().setDeviceLocalesForTesting(locales);
    }

    // The widget in a window with a navigator, a message bar and a lifecycle.
    template <typename W> W* show(W* widget, int width = 420)
    {
        // A second call deletes the former window with its children, so pointers kept from the
        // first call are no longer valid.
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator(window.get());
        column->addWidget(navigator);
        messages = new TransientMessageBar(window.get());
        lifecycle = new AppLifecycle(window.get());
        auto* root = new QWidget;
        auto* rootColumn = new QVBoxLayout(root);
        rootColumn->addWidget(widget);
        // The stretch takes the spare height, so the widget stays at the top instead of filling
        // the 900 pixels.
        rootColumn->addStretch(1);
        navigator->setRootPage(root);
        window->resize(width, 900);
        window->show();
        // Posted layout and show events run before the widget is handed back, so its geometry can
        // be read at once.
        drainEvents();
        return widget;
    }

    // Empty both before show has made a bar and when the bar is not showing.
    QString lastMessage() const { return messages && messages->isShowing() ? messages->text() : QString(); }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
    std::shared_ptr<FuelScriptedEnvironment> environment;
    std::unique_ptr<DashboardController> controller;
    std::unique_ptr<ToolInputs> inputs;
    std::unique_ptr<QWidget> window;
    // This pointer and the two below are null until show runs; the window owns the objects, so
    // they are valid only as long as it lives.
    PageNavigator* navigator = nullptr;
    TransientMessageBar* messages = nullptr;
    AppLifecycle* lifecycle = nullptr;
};

} // namespace velk::test
