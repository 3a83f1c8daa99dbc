/*
 * Builds the toolbox destination's placeholder and starts the controller's load during
 * construction, so receivers that need its first signals must connect beforehand.
 */
#include "shell/home/stand_ins/placeholder_toolbox_page.h"

#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/tool_inputs.h"

namespace velk {

PlaceholderToolboxPage::PlaceholderToolboxPage(DashboardController* controller, ToolInputs* toolInputs,
                                               QWidget* parent)
    : PlaceholderPage(HomeDestination::toolbox, parent), m_controller(controller), m_toolInputs(toolInputs)
{
    // A null controller is accepted and simply loads nothing.
    if (controller)
        controller->load();
}

} // namespace velk
