#include "shell/home/home_screens.h"

#include "shell/home/stand_ins/placeholder_assistant_workspace.h"
#include "shell/home/stand_ins/placeholder_directory_page.h"
#include "shell/home/stand_ins/placeholder_toolbox_page.h"

namespace velk {

HomeScreens HomeScreens::available()
{
    HomeScreens screens;
    // The three destinations of features still to come show plain pages that take the values
    // their screens will take. The toolbox's title, the tool pages, the browser, the picker and
    // the personal menu's pages are left empty until they exist.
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

} // namespace velk
