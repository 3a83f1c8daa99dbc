#pragma once

#include "toolbox_tools/tools_fixture.h"

#include "core/app_services/page_navigator.h"
#include "core/app_services/transient_message_bar.h"
#include "core/design/platform_appearance.h"
#include "core/localization/localization.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velk::test {

// A monotonic source moved by hand, for the stopwatch.
class MovableMonotonic : public MonotonicSource {
public:
    std::chrono::microseconds now() const override { return m_now; }
    void advance(std::chrono::microseconds by) { m_now += by; }

private:
    std::chrono::microseconds m_now{0};
};

// The tool views' fixture with a stopwatch that moves when told, English texts, 24-hour time,
// animations on, and views shown inside a page navigator with a message bar.
class InstrumentsTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = false;
        overrides.use24HourFormat = true;
        overrides.textScale = 1.0;
        PlatformAppearance::instance().setOverrides(overrides);
        monotonic = std::make_shared<MovableMonotonic>();
        DashboardControllerServices services;
        services.store = std::make_shared<DashboardStore>(*preferences);
        services.environment = std::make_shared<UnavailableEnvironmentRepository>();
        services.calculatorHistory = std::make_shared<CalculatorHistoryStore>(preferences);
        services.clock = clock;
        services.monotonic = monotonic;
        services.random = [] { return 0.5; };
        controller->dispose();
        controller = std::make_unique<DashboardController>(std::move(services));
    }

    void TearDown() override
    {
        ToolsTest::TearDown();
        PlatformAppearance::instance().clearOverrides();
        Localization::instance().setLocale(LocaleTag(QStringLiteral("en")));
    }

    // Shows the view as the root page of a navigator that also carries a message bar.
    template <typename W> W* host(W* view, int width = 420)
    {
        auto navigator = std::make_unique<PageNavigator>();
        navigator->resize(width, 700);
        auto* root = new QWidget;
        auto* column = new QVBoxLayout(root);
        column->addWidget(view);
        column->addStretch(1);
        navigator->setRootPage(root);
        bar = new TransientMessageBar(navigator.get());
        navigator->show();
        drainEvents();
        nav = navigator.get();
        views.push_back(std::move(navigator));
        return view;
    }

    QString message() const { return bar && bar->isShowing() ? bar->text() : QString(); }

    // The visible dialog with that object name, or none.
    static QDialog* dialogNamed(const QString& name)
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name)
                return d;
        return nullptr;
    }
    static void answerConfirm(bool yes)
    {
        QDialog* confirm = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (confirm = dialogNamed(QStringLiteral("toolbox.confirm"))) != nullptr; }));
        auto* button = confirm->findChild<QPushButton*>(yes ? QStringLiteral("toolbox.confirm.accept")
                                                            : QStringLiteral("toolbox.confirm.cancel"));
        ASSERT_NE(button, nullptr);
        button->click();
        drainEvents();
    }

    // Runs the stopwatch on by the time, moving the readouts' timers and clock along.
    void run(std::chrono::microseconds by)
    {
        monotonic->advance(by);
        clock->advance(by.count());
        timers->advance(std::chrono::duration_cast<std::chrono::milliseconds>(by));
        drainEvents();
    }

    std::shared_ptr<MovableMonotonic> monotonic;
    TransientMessageBar* bar = nullptr;
    PageNavigator* nav = nullptr;
};

} // namespace velk::test
