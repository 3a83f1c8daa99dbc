/*
 * Builds a real HomePage on services the test controls, and puts language, direction and theme
 * back afterwards. SetUp fixes the process-wide settings and fills the members; create() or
 * createLoaded() then turns those members into the page's services, so a test changes screens,
 * platform or preferences before that call. Later steps go through navigator, which is null until
 * then.
 */
#pragma once

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/page_navigator.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "fake_assistant_workspace.h"
#include "fake_directory_page.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/stopwatch_measure.h"
#include "features/toolbox/data/dashboard_store.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/home/home_page.h"
#include "support/placeholder_toolbox_page.h"
#include "support/unavailable_environment_repository.h"

#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// The text must parse, because value() is taken unchecked.
inline Instant at(const char* text)
{
    return Instant::parse(QString::fromLatin1(text)).value();
}

// A home page inside a page navigator, over an in-memory store, a hand-set clock and a lifecycle
// the test drives. English, light, left to right, reduced motion.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = true;
        overrides.darkMode = false;
        overrides.highContrast = false;
        PlatformAppearance::instance().setOverrides(overrides);
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLanguage(AppLanguage::english);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        AppIcons::setDirectory(QStringLiteral(VELK_BINARY_DIR "/data/assets/icons"));
        preferences = std::make_shared<InMemoryPreferencesStore>();
        clock = std::make_shared<FakeClock>(at("2026-03-02T09:00:00.000Z"));
        // The full set comes first and two entries are then replaced; assigning it later would
        // wipe out the fakes. A derived fixture that wants other screens sets them after calling
        // this SetUp, as the keyboard walk does.
        screens = placeholderHomeScreens();
        screens.directoryPage = [](const DirectoryPageValues& values, QWidget* parent) -> QWidget* {
            return new FakeDirectoryPage(values, parent);
        };
        screens.assistantWorkspace = [](const AssistantWorkspaceValues& values, QWidget* parent) -> QWidget* {
            return new FakeAssistantWorkspace(values, parent);
        };
    }

    void TearDown() override
    {
        // The navigator goes while the test's own language, direction and theme still hold, so the
        // changes below never reach it.
        navigator.reset();
        drainEvents();
        Localization::instance().setLanguage(AppLanguage::english);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeContext::instance().apply(Brightness::light);
        PlatformAppearance::instance().clearOverrides();
    }

    HomePage::Services services()
    {
        HomePage::Services s;
        s.preferences = preferences;
        s.clock = clock;
        // This store and the calculator history share the one preferences object that the page
        // also gets.
        s.dashboard.store = std::make_shared<DashboardStore>(*preferences);
        s.dashboard.environment = std::make_shared<UnavailableEnvironmentRepository>();
        s.dashboard.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        s.dashboard.clock = clock;
        s.dashboard.monotonic = std::make_shared<SteadyMonotonicSource>();
        // Each draw gives 0.5, so a random pick cannot vary between runs.
        s.dashboard.random = [] { return 0.5; };
        // A bare pointer to the fixture's member, which outlives the page's navigator because
        // TearDown resets that first.
        s.lifecycle = &lifecycle;
        s.screens = screens;
        s.platform = platform;
        return s;
    }

    HomePage& create(QSize size = QSize(1280, 720))
    {
        // A second call replaces the navigator but keeps preferences, clock and lifecycle, like
        // reopening over the same stored data.
        navigator = std::make_unique<PageNavigator>();
        home = new HomePage(services());
        navigator->setRootPage(home);
        // Sized before it is shown, so the window first appears at the test's size.
        navigator->resize(size);
        navigator->show();
        drainEvents();
        return *home;
    }

    // Creates the page and waits until the toolbox controller has read the store.
    HomePage& createLoaded(QSize size = QSize(1280, 720))
    {
        create(size);
        // EXPECT, since ASSERT needs a function returning void; after a timeout the test is marked
        // failed but carries on.
        EXPECT_TRUE(waitUntil([this] { return home->dashboard()->record().loaded(); }));
        return *home;
    }

    void resize(int width, int height = 720)
    {
        // Needs create() first; resize(400) asks for 400 by 720.
        navigator->resize(width, height);
        drainEvents();
    }

    // A page pushed over the home page, as a tool page would be.
    QWidget* pushPage(const QString& name = QStringLiteral("/tools/dice"))
    {
        auto* page = new QWidget();
        navigator->push(name, page);
        return page;
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences;
    std::shared_ptr<FakeClock> clock;
    AppLifecycle lifecycle;
    HomeScreens screens;
    PlatformClass platform = PlatformClass::desktop;
    std::unique_ptr<PageNavigator> navigator;
    // Null until create(); the fixture never deletes it itself.
    HomePage* home = nullptr;
};

} // namespace velk::test
