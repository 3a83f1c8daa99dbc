#include "shell/home/home_screens.h"

#include "features/app_update/presentation/app_update_page.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/toolbox/presentation/manage/manage_entry_points.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/web_directory/presentation/directory_page.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"

#include "shell/home/stand_ins/placeholder_assistant_workspace.h"

namespace velk {

void HomeScreens::installHostedToolViews() { installWisdomToolViews(ToolViewRegistry::instance()); }

HomeScreens HomeScreens::available()
{
    installHostedToolViews();
    HomeScreens screens;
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
    screens.directoryPage = [](const DirectoryPageValues& values, QWidget* parent) -> QWidget* {
        DirectoryPageInputs inputs;
        inputs.searchQuery = values.searchQuery;
        inputs.addAction = values.addAction;
        inputs.history = values.history;
        inputs.onUseInAssistant = values.onUseInAssistant;
        inputs.active = values.active;
        DirectoryPageServices services;
        services.preferences = values.preferences;
        services.lifecycle = values.lifecycle;
        services.links = values.links;
        services.httpClient = values.httpClient;
        return new DirectoryPage(std::move(inputs), std::move(services), parent);
    };
    // The assistant and product discovery are still to come: the assistant's placeholder stands,
    // and the menu entries for their pages stay disabled.
    screens.assistantWorkspace = [](const AssistantWorkspaceValues& values, QWidget* parent) -> QWidget* {
        return new PlaceholderAssistantWorkspace(values, parent);
    };
    // The user centre needs the platform's launcher and clipboard, the model settings the keyring
    // and the preferences: HomePage::servicesFor sets both.
    return screens;
}

} // namespace velk
