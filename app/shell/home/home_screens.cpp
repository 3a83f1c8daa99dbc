/*
 * Builds the table of factories through which the home page makes or opens the screens of other
 * features, so that it depends on signatures and plain value structs. The lambdas in available()
 * translate those structs into each feature's own inputs and services. A factory left unset here,
 * such as userCenterPage, tests false as a std::function, and PersonalMenu reads that as an entry
 * to disable.
 */
#include "shell/home/home_screens.h"

#include "features/app_update/presentation/app_update_page.h"
#include "features/assistant/presentation/assistant_workspace.h"
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/presentation/dashboard/dashboard_page.h"
#include "features/toolbox/presentation/full_page/full_tool_page.h"
#include "features/toolbox/presentation/manage/manage_entry_points.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/web_directory/presentation/directory_page.h"
#include "features/wisdom/presentation/wisdom_tool_views.h"

namespace velk {

// The values stay const and are copied field by field, so the same set can build another
// workspace. The platform services are taken by value and moved on, so a caller that still needs
// them passes a copy.
QWidget* makeAssistantWorkspace(const AssistantWorkspaceValues& values, AssistantWorkspacePlatform platform,
                                QWidget* parent)
{
    AssistantWorkspaceInputs inputs;
    inputs.active = values.active;
    inputs.controller = values.controller;
    inputs.onOpenTool = values.onOpenTool;
    inputs.draftImport = values.draftImport;
    inputs.websiteInsert = values.websiteInsert;
    inputs.onSearchDirectory = values.onSearchDirectory;
    inputs.history = values.history;
    return new AssistantWorkspace(std::move(inputs), std::move(platform), parent);
}

void HomeScreens::installHostedToolViews()
{
    installWisdomToolViews(ToolViewRegistry::instance());
}

HomeScreens HomeScreens::available()
{
    installHostedToolViews();
    HomeScreens screens;
    // The page receives the picker through its own services. Assigning another function to
    // screens.openToolPicker later therefore does not change what this page opens.
    screens.toolboxPage = [](DashboardController* controller, ToolInputs* inputs,
                             QWidget* parent) -> QWidget* {
        DashboardPage::Services services;
        services.openToolPicker = &velk::openToolPicker;
        return new DashboardPage(controller, inputs, services, parent);
    };
    screens.toolboxTitle = &velk::makeDashboardModeTitle;
    screens.toolboxBarHeight = &velk::dashboardToolbarHeight;
    // This lambda is no coroutine itself: it passes on the task of openDashboardTool, which the
    // caller awaits.
    screens.openTool = [](QWidget* context, DashboardTool tool, DashboardController* controller,
                          ToolInputs* inputs) {
        return openDashboardTool(context, tool, controller, inputs);
    };
    screens.openToolBrowser = &velk::openToolBrowser;
    screens.openToolPicker = &velk::openToolPicker;
    screens.personalLibraryPage = &velk::makePersonalLibraryPage;
    screens.toolMaintenancePage = &velk::makeToolMaintenancePage;
    screens.appUpdatePage = []() -> QWidget* { return new AppUpdatePage(); };
    // The lifecycle comes in as a QPointer, which turns null when its object is destroyed, while
    // the preferences and the HTTP client come in as shared pointers.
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
    // Without the platform services (HomePage::servicesFor adds them) the model settings read as failed.
    screens.assistantWorkspace = [](const AssistantWorkspaceValues& values, QWidget* parent) -> QWidget* {
        return makeAssistantWorkspace(values, AssistantWorkspacePlatform(), parent);
    };
    // The user centre needs the platform's launcher and clipboard, the model settings the keyring
    // and the preferences: HomePage::servicesFor sets both.
    return screens;
}

} // namespace velk
