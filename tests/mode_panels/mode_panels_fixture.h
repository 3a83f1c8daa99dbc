/*
 * Sets up what the panel tests share: a fixed locale and platform look, faked services, and a
 * controller that is built only after a test has had the chance to write its stored record. SetUp
 * leaves `controller` null, so a test calls `start` or `startWith` before it touches the
 * controller, then `host` to put a view on screen. `host` also replaces `bar`, and `message` and
 * `clearMessage` act on that latest bar. TearDown gives the base class a controller in either
 * case, then lifts the appearance overrides.
 */
#pragma once

#include "support/run_task.h"
#include "support/test_support.h"
#include "toolbox_controller/controller_fakes.h"
#include "toolbox_tools/tools_fixture.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "features/toolbox/data/dashboard_store.h"
#include "features/toolbox/domain/dashboard_settings.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace velk::test {

// A place for the panels to show.
inline DashboardLocation panelPlace(double latitude, double longitude,
                                    DashboardLocationSource source = DashboardLocationSource::manual)
{
    DashboardLocation place;
    place.latitude = latitude;
    place.longitude = longitude;
    place.source = source;
    return place;
}

// The tool fixture with a scripted environment, English texts and 24-hour time; the controller
// starts from a stored record the test shapes, and views sit in a navigator with a message bar.
class ModePanelsTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
        PlatformAppearance::Overrides overrides;
        overrides.use24HourFormat = true;
        overrides.textScale = 1.0;
        overrides.reducedMotion = true;
        PlatformAppearance::instance().setOverrides(overrides);
        ClockServices services{clock, timers};
        // Both lookups answer with nothing, so results don't depend on the holidays or the country
        // of the machine that runs the tests.
        services.holidays = []() -> QCoro::Task<WorldClockHolidays> { co_return WorldClockHolidays{}; };
        services.deviceCountry = [] { return std::optional<QString>(); };
        ClockServices::set(services);
        repository = std::make_shared<FakeEnvironmentRepository>();
        // The controller made by the base fixture is dropped here so that a test can write its
        // record first; `makeController` later builds the one under test on the same preferences.
        controller->dispose();
        controller.reset();
    }

    void TearDown() override
    {
        // A test that never made a controller still needs one here, because the base teardown runs
        // with a controller in place.
        if (!controller)
            makeController();
        ToolsTest::TearDown();
        PlatformAppearance::instance().clearOverrides();
    }

    void makeController()
    {
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = repository;
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = std::make_shared<StillMonotonic>();
        services.random = [] { return 0.5; };
        controller = std::make_unique<DashboardController>(std::move(services));
    }

    // Stores a record shaped by `edit`, then makes and (unless told otherwise) loads the controller.
    void start(std::function<void(DashboardSettings&)> edit = {}, bool loadNow = true)
    {
        // Without an edit the preferences stay as they are. With one, the save has to finish
        // before `load` runs, because the new controller reads through the same preferences.
        if (edit) {
            DashboardSettings settings;
            edit(settings);
            DashboardStore store(*preferences);
            ASSERT_TRUE(completes(store.save(settings)));
        }
        makeController();
        if (loadNow)
            load();
    }

    void startWith(const DashboardEnvironment& environment)
    {
        start([environment](DashboardSettings& settings) { settings.environment = environment; });
    }

    // Shows the view as the root page of a navigator that also carries a message bar.
    template <typename W> W* host(W* view, int width = 480)
    {
        // Each call builds its own navigator and keeps it in `views`, so earlier views stay alive
        // beside the new one. Deleting the returned view leaves the navigator and its bar
        // standing, which lets a test check that nothing was said afterwards.
        auto navigator = std::make_unique<PageNavigator>();
        navigator->resize(width, 900);
        auto* root = new QWidget;
        auto* column = new QVBoxLayout(root);
        column->addWidget(view);
        column->addStretch(1);
        navigator->setRootPage(root);
        bar = new TransientMessageBar(navigator.get());
        navigator->show();
        drainEvents();
        views.push_back(std::move(navigator));
        return view;
    }

    QString message() const { return bar && bar->isShowing() ? bar->text() : QString(); }
    void clearMessage()
    {
        if (bar)
            bar->hide();
    }

    template <typename T = QWidget> static T* named(const QObject* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }
    static QString labelText(const QObject* root, const QString& name)
    {
        auto* label = root->findChild<QLabel*>(name);
        // A missing label gives a visible marker, so it can't pass for a label whose text is
        // empty.
        return label ? label->text() : QStringLiteral("<none>");
    }

    std::shared_ptr<FakeEnvironmentRepository> repository;
    TransientMessageBar* bar = nullptr;
};

} // namespace velk::test
