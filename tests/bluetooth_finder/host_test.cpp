/*
 * Drives the Bluetooth finder through the shared tool host in both of its forms. Collapsed, the
 * host shows one button that asks for the tool's page through `inputs->openTool`; expanded, it
 * holds the finder itself, which begins scanning without being told. The second test runs on the
 * platform's real scanner, so part of what it expects depends on the machine.
 */
#include "toolbox_tools/tools_fixture.h"

#include "core/localization/localization.h"
#include "features/toolbox/data/bluetooth_finder_scanner.h"
#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_content.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"

#include <QPushButton>

namespace velk::test {
namespace {

class BluetoothHostTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        Localization::instance().setLocale(LocaleTag(u"en"_qs));
    }

    // Both tests call load() before this, and any callback on `inputs` is set before it too.
    ToolContent* host(bool expanded)
    {
        ToolContentArgs args;
        args.tool = DashboardTool::bluetoothFinder;
        args.controller = controller.get();
        args.inputs = inputs.get();
        args.expanded = expanded;
        return show(new ToolContent(args));
    }
};

TEST_F(BluetoothHostTest, TheCardIsOnlyTheFindDevicesButtonThatOpensThePage)
{
    load();
    std::optional<DashboardTool> opened;
    // The lambda writes to a local by reference, so the card must not call it after the test
    // returns. Its body has no suspension point before the write, which is why `opened` can be
    // compared straight after the click.
    inputs->openTool = [&opened](QWidget*, DashboardTool tool) -> QCoro::Task<> {
        opened = tool;
        co_return;
    };
    ToolContent* card = host(false);
    EXPECT_EQ(card->kind(), ToolContent::Kind::bluetoothButton);
    EXPECT_FALSE(card->findChild<BluetoothFinderContent*>());
    const auto buttons = card->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), u"Find devices"_qs);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    EXPECT_EQ(opened, DashboardTool::bluetoothFinder);
}

TEST_F(BluetoothHostTest, ThePageIsTheFinderOnThePlatformsScanner)
{
    load();
    ToolContent* page = host(true);
    EXPECT_EQ(page->kind(), ToolContent::Kind::registered);
    auto* finder = qobject_cast<BluetoothFinderContent*>(page->content());
    ASSERT_TRUE(finder);
    // It started on its own; without an adapter (as on build machines) it ends at once.
    EXPECT_NE(finder->state(), BluetoothFinderContent::ScanState::stopped);
    // Exact text and the missing main button are checked only where scanning is unsupported.
    if (BluetoothFinderScanner::forPlatform()->availability() == BluetoothFinderAvailability::unsupported) {
        EXPECT_EQ(finder->state(), BluetoothFinderContent::ScanState::unsupported);
        EXPECT_EQ(
            finder->statusText(),
            u"Bluetooth Low Energy scanning is unavailable on this device. Try a device that supports BLE."_qs);
        EXPECT_FALSE(finder->mainButton());
    }
}

} // namespace
} // namespace velk::test
