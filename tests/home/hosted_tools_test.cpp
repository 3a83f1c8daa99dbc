#include "home_rig.h"

#include "features/toolbox/presentation/shared/dashboard_tool_labels.h"
#include "features/toolbox/presentation/tool_host/tool_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"

#include <memory>

namespace velk::test {
namespace {

using HostedTools = HomeTest;

// The toolbox's host names no later feature: once the root has installed the hosted views, every
// tool has a view (or a page of its own), and the tools drawn with a motif have one, on a card
// and on the full page alike.
TEST_F(HostedTools, EveryToolHasAViewOnceTheRootInstalledThem)
{
    ToolViewRegistry& registry = ToolViewRegistry::instance();
    registry.reset();
    HomeScreens::installHostedToolViews();
    HomePage& page = createLoaded();
    for (DashboardTool tool : allDashboardTools()) {
        SCOPED_TRACE(toolName(tool).toStdString());
        EXPECT_TRUE(registry.toolView(tool) || registry.toolPage(tool));
        EXPECT_NE(DashboardToolLabels::glyph(tool).has_value(), registry.motif(tool) != nullptr);
        for (bool expanded : {false, true}) {
            // A tool with its own page never shows the host's expanded view.
            if (expanded && registry.toolPage(tool))
                continue;
            ToolContentArgs args;
            args.tool = tool;
            args.controller = page.dashboard();
            args.expanded = expanded;
            auto content = std::make_unique<ToolContent>(args);
            ASSERT_NE(content->content(), nullptr);
            EXPECT_NE(content->content()->objectName(), QStringLiteral("toolbox.content.missing"));
        }
    }
    registry.reset();
}

// Without the root's install the wisdom tools are not in the host at all, so a missing install
// shows as a missing view rather than as a stand-in.
TEST_F(HostedTools, WithoutTheInstallTheWisdomToolsHaveNoView)
{
    ToolViewRegistry& registry = ToolViewRegistry::instance();
    registry.reset();
    for (DashboardTool tool :
         {DashboardTool::zodiacDaily, DashboardTool::dailyFortune, DashboardTool::ichingDivination}) {
        EXPECT_FALSE(registry.toolView(tool) || registry.toolPage(tool) || registry.motif(tool));
        EXPECT_EQ(DashboardToolLabels::label(tool, l10n()), toolName(tool));
    }
}

} // namespace
} // namespace velk::test
