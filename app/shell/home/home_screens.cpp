#include "shell/home/home_screens.h"

#include "features/app_update/presentation/app_update_page.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/toolbox/presentation/manage/manage_entry_points.h"

#include "shell/home/stand_ins/placeholder_assistant_workspace.h"
#include "shell/home/stand_ins/placeholder_directory_page.h"
#include "shell/home/stand_ins/placeholder_toolbox_page.h"

namespace velk {

HomeScreens HomeScreens::placeholders()
{
    HomeScreens screens;
    // Plain pages that take the values the real screens will take.
    screens.toolboxPage = [](DashboardController* controller, ToolInputs* inputs, QWidget* parent) -> QWidget* {
        return new PlaceholderToolboxPage(controller, inputs, parent);
    };
    screens.directoryPage = [](const DirectoryPageValues& values, QWidget* parent) -> QWidget* {
        return new PlaceholderDirectoryPage(values, parent);
    };
    screens.assistantWorkspace = [](const AssistantWorkspaceValues& values, QWidget* parent) -> QWidget* {
        return new PlaceholderAssistantWorkspace(values, parent);
    };
    return screens;
}

HomeScreens HomeScreens::available()
{
    HomeScreens screens = placeholders();
    screens.toolboxPage = [](DashboardController* controller, ToolInputs* inputs, QWidget* parent) -> QWidget* {
        DashboardPage::Services services;
        services.openToolPicker = &velk::openToolPicker;
        return new DashboardPage(controller, inputs, services, parent);
    };
    screens.toolboxTitle = &velk::makeDashboardModeTitle;
    screens.toolboxBarHeight = &velk::dashboardToolbarHeight;
    screens.openTool = [](QWidget* context, DashboardTool tool, DashboardController* controller,
                          ToolInputs* inputs) { return openDashboardTool(context, tool, controller, inputs); };
    screens.openToolBrowser = &velk::openToolBrowser;
    screens.openToolPicker = &velk::openToolPicker;
    screens.personalLibraryPage = &velk::makePersonalLibraryPage;
    screens.toolMaintenancePage = &velk::makeToolMaintenancePage;
    screens.appUpdatePage = []() -> QWidget* { return new AppUpdatePage(); };
    // The user centre needs the platform's launcher and clipboard: HomePage::servicesFor sets it.
    // The web directory, the assistant, product discovery and the model settings are still to
    // come: their placeholders stand, and the menu entries for their pages stay disabled.
    return screens;
}

} // namespace velk
