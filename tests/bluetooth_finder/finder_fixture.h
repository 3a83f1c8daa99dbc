/*
 * Gives each test a Bluetooth finder whose platform and time are both under the test's control.
 * SetUp() makes the central, the timers, a scanner over both and a lifecycle; open() then puts a
 * finder on them in a shown window. From there seconds(), click() and the central's advertisements
 * move it along. The helpers use the finder, so open() or a finder built by the test has to come
 * first.
 */
#pragma once

#include "bluetooth_finder/fake_ble_central.h"
#include "support/test_support.h"

#include "core/app_services/app_lifecycle.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/system/timer_source.h"
#include "features/toolbox/data/bluetooth_finder_scanner.h"
#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_content.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk::test {

// A finder on a scripted central and hand-moved timers, shown in a window of its own.
class FinderTest : public ::testing::Test {
protected:
    using State = BluetoothFinderContent::ScanState;

    // No finder is made here, so a test can still set the central's state and answers before
    // open().
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLocale(LocaleTag(u"en"_qs));
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = true;
        PlatformAppearance::instance().setOverrides(overrides);
        central = std::make_shared<FakeBleCentral>();
        timers = std::make_shared<FakeTimerSource>();
        // The scanner and the finder share these timers, so one advance moves the time limits and
        // the elapsed seconds together.
        scanner = BluetoothFinderScanner::over(central, timers);
        lifecycle = std::make_unique<AppLifecycle>();
    }

    void TearDown() override
    {
        // The window goes first, because its finder uses the scanner and the lifecycle through
        // plain pointers.
        window.reset();
        drainEvents();
        PlatformAppearance::instance().clearOverrides();
    }

    // Shows a finder; it starts scanning on its own.
    BluetoothFinderContent* open(bool withScanner = true, int width = 420)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto* column = new QVBoxLayout(window.get());
        BluetoothFinderContent::ScannerFactory factory;
        if (withScanner)
            factory = [this] { return scanner.get(); };
        else
            factory = [] { return static_cast<BluetoothFinderScanner*>(nullptr); };
        finder = new BluetoothFinderContent(factory, timers, window.get());
        // Set before the window is shown, as showing it starts the scan.
        finder->setLifecycle(lifecycle.get());
        column->addWidget(finder);
        window->show();
        drainEvents();
        return finder;
    }

    // Moves the scan on by whole seconds, one tick at a time.
    void seconds(int count)
    {
        // Events are drained after each second, so the work of one tick is done before the next
        // comes.
        for (int i = 0; i < count; ++i) {
            timers->advance(std::chrono::seconds(1));
            drainEvents();
        }
    }

    QStringList listedLabels() const
    {
        QStringList labels;
        for (BluetoothDeviceCard* card : finder->deviceCards())
            labels.append(card->label());
        return labels;
    }

    void click(QWidget* widget)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        drainEvents();
    }

    std::shared_ptr<FakeBleCentral> central;
    std::shared_ptr<FakeTimerSource> timers;
    std::unique_ptr<BluetoothFinderScanner> scanner;
    std::unique_ptr<AppLifecycle> lifecycle;
    // Declared after the scanner and the lifecycle, and so destroyed before them.
    std::unique_ptr<QWidget> window;
    BluetoothFinderContent* finder = nullptr;
};

} // namespace velk::test
