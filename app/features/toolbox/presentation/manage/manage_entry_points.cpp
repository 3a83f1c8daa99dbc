/*
 * Gives the home page plain functions for the toolbox's managing screens, so it need not include
 * their widget classes. They hold no state: each builds a widget for the caller to place, or hands
 * its arguments on to the function that opens the screen.
 */
#include "features/toolbox/presentation/manage/manage_entry_points.h"

#include "features/toolbox/presentation/manage/dashboard_mode_title.h"
#include "features/toolbox/presentation/manage/personal_library_page.h"
#include "features/toolbox/presentation/manage/tool_browser_page.h"
#include "features/toolbox/presentation/manage/tool_maintenance_page.h"
#include "features/toolbox/presentation/manage/tool_picker.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"

#include <QtMath>

namespace velk {

QWidget* makeDashboardModeTitle(DashboardController* controller, QWidget* parent)
{
    return new DashboardModeTitle(controller, parent);
}

int dashboardToolbarHeight(const QWidget* context)
{
    // Rounds up so that a fractional height is not cut: 56.25 becomes 57.
    return qCeil(DashboardModeTitle::toolbarHeight(context));
}

void openToolBrowser(QWidget* context, DashboardController* controller, ToolInputs::OpenTool onOpenTool)
{
    openDashboardToolBrowser(context, controller, std::move(onOpenTool));
}

void openToolPicker(QWidget* context, DashboardController* controller)
{
    openDashboardToolPicker(context, controller);
}

QWidget* makePersonalLibraryPage(PersonalCollection collection, DashboardController* controller,
                                 ToolInputs::OpenTool onOpenTool)
{
    // No parent is given here, so the caller has to take ownership by pushing the page. The
    // palette is scoped before the page is handed out.
    auto* page = new PersonalLibraryPage(collection, controller, std::move(onOpenTool));
    DashboardPalette::scope(page);
    return page;
}

QWidget* makeToolMaintenancePage(DashboardController* controller)
{
    auto* page = new ToolMaintenancePage(controller);
    DashboardPalette::scope(page);
    return page;
}

} // namespace velk
