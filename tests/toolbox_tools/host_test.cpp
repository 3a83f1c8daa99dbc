#include "tools_fixture.h"

#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/converter_tool.h"
#include "features/toolbox/presentation/tools/countdown_tool.h"
#include "features/toolbox/presentation/tools/date_difference_tool.h"
#include "features/toolbox/presentation/tools/device_tool_content.h"
#include "features/toolbox/presentation/tools/json_tool.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"
#include "features/toolbox/presentation/tools/simple_tool_views.h"
#include "features/toolbox/presentation/tools/text_tool.h"

namespace velk::test {
namespace {

class ToolHostTest : public ToolsTest {
protected:
    void TearDown() override
    {
        ToolViewRegistry::instance().reset();
        ToolsTest::TearDown();
    }
};

TEST_F(ToolHostTest, HostShowsEachToolOnCardAndPage)
{
    load();
    registerSimpleToolViews(ToolViewRegistry::instance());
    const struct {
        DashboardTool tool;
        std::function<bool(QWidget*)> is;
    } cases[] = {
        {DashboardTool::converter, [](QWidget* w) { return qobject_cast<ConverterTool*>(w) != nullptr; }},
        {DashboardTool::countdown, [](QWidget* w) { return qobject_cast<CountdownTool*>(w) != nullptr; }},
        {DashboardTool::dateDifference, [](QWidget* w) { return qobject_cast<DateDifferenceTool*>(w) != nullptr; }},
        {DashboardTool::notes, [](QWidget* w) { return qobject_cast<QuickNoteTool*>(w) != nullptr; }},
        {DashboardTool::text, [](QWidget* w) { return qobject_cast<TextTool*>(w) != nullptr; }},
        {DashboardTool::randomDraw, [](QWidget* w) { return qobject_cast<TextTool*>(w) != nullptr; }},
        {DashboardTool::json, [](QWidget* w) { return qobject_cast<JsonTool*>(w) != nullptr; }},
        {DashboardTool::compass, [](QWidget* w) { return qobject_cast<DeviceToolContent*>(w) != nullptr; }},
        {DashboardTool::level, [](QWidget* w) { return qobject_cast<DeviceToolContent*>(w) != nullptr; }},
    };
    for (const auto& c : cases) {
        for (bool expanded : {false, true}) {
            SCOPED_TRACE(toolName(c.tool).toStdString() + (expanded ? " page" : " card"));
            ToolContentArgs args;
            args.tool = c.tool;
            args.controller = controller.get();
            args.inputs = inputs.get();
            args.expanded = expanded;
            auto* host = show(new ToolContent(args));
            EXPECT_EQ(host->kind(), ToolContent::Kind::registered);
            EXPECT_TRUE(c.is(host->content()));
        }
    }
}

TEST_F(ToolHostTest, CompassMeasuresAtOnceExceptOnAnAutomaticGeneralCard)
{
    load();
    registerSimpleToolViews(ToolViewRegistry::instance());
    ToolContentArgs args;
    args.tool = DashboardTool::compass;
    args.controller = controller.get();
    args.inputs = inputs.get();
    args.profile = DashboardProfile::general;
    auto* card = show(new ToolContent(args));
    EXPECT_FALSE(qobject_cast<DeviceToolContent*>(card->content())->autoMeasure());
    args.expanded = true;
    auto* page = show(new ToolContent(args));
    EXPECT_TRUE(qobject_cast<DeviceToolContent*>(page->content())->autoMeasure());
    args.expanded = false;
    args.profile = DashboardProfile::officeAdministration;
    auto* office = show(new ToolContent(args));
    auto* device = qobject_cast<DeviceToolContent*>(office->content());
    EXPECT_TRUE(device->autoMeasure());
    // The desktop never reads a motion sensor, shown or not.
    office->hide();
    office->show();
    EXPECT_EQ(device->readingsStarted(), 0);
}

} // namespace
} // namespace velk::test
