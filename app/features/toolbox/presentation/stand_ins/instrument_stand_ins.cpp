#include "features/toolbox/presentation/stand_ins/instrument_stand_ins.h"

#include "core/app_services/page_navigator.h"
#include "features/toolbox/application/dashboard_controller.h"


namespace velk::standin {

ZodiacContent::ZodiacContent(DashboardController*, QWidget* parent) : PendingToolView(DashboardTool::zodiacDaily, parent) {}

FortuneContent::FortuneContent(DashboardController*, QWidget* parent) : PendingToolView(DashboardTool::dailyFortune, parent) {}

ExtendedToolContent::ExtendedToolContent(DashboardTool tool, DashboardController*, ToolInputs*, bool, QWidget* parent)
    : PendingToolView(tool, parent)
{
}

} // namespace velk::standin
