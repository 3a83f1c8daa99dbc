#pragma once

// What the home page plugs in for the toolbox's finding and managing screens. Each function has
// the shape of the matching HomeScreens seam.

#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/domain/tool_library.h"

class QWidget;

namespace velk {

class DashboardController;

// The toolbox app bar's title: the work-mode title button.
QWidget* makeDashboardModeTitle(DashboardController* controller, QWidget* parent);
// The toolbox app bar's height in whole pixels (rounded up).
int dashboardToolbarHeight(const QWidget* context);
// Pushes the tool browser; tools open through onOpenTool.
void openToolBrowser(QWidget* context, DashboardController* controller, ToolInputs::OpenTool onOpenTool);
// Pushes the tool picker of the current mode.
void openToolPicker(QWidget* context, DashboardController* controller);
// The personal menu's pages, for the caller to push.
QWidget* makePersonalLibraryPage(PersonalCollection collection, DashboardController* controller,
                                 ToolInputs::OpenTool onOpenTool);
QWidget* makeToolMaintenancePage(DashboardController* controller);

} // namespace velk
