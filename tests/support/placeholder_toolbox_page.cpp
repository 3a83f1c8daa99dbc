#include "support/placeholder_toolbox_page.h"

#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"
#include "support/placeholder_page.h"

namespace velk {

PlaceholderToolboxPage::PlaceholderToolboxPage(DashboardController* controller, ToolInputs* toolInputs,
                                               QWidget* parent)
    : PlaceholderPage(HomeDestination::toolbox, parent), m_controller(controller), m_toolInputs(toolInputs)
{
    // A null controller is accepted: the page is then built without loading anything.
    if (controller)
        controller->load();
}

HomeScreens test::placeholderHomeScreens()
{
    // Members not assigned below keep the defaults of HomeScreens.
    HomeScreens screens;
    screens.toolboxPage = [](DashboardController* controller, ToolInputs* inputs,
                             QWidget* parent) -> QWidget* {
        return new PlaceholderToolboxPage(controller, inputs, parent);
    };
    screens.directoryPage = [](const DirectoryPageValues& values, QWidget* parent) -> QWidget* {
        auto* page = new PlaceholderPage(HomeDestination::webDirectory, parent);
        // Nothing can be added to a plain page.
        if (values.addAction && values.addAction->value())
            values.addAction->setValue(std::nullopt);
        return page;
    };
    screens.assistantWorkspace = [](const AssistantWorkspaceValues&, QWidget* parent) -> QWidget* {
        return new PlaceholderPage(HomeDestination::assistant, parent);
    };
    return screens;
}

} // namespace velk
