/*
 * Passes just the tool and the parent to the pending view; the controller, inputs and flag go
 * unused.
 */
#include "features/toolbox/presentation/stand_ins/instrument_stand_ins.h"

#include "features/toolbox/application/dashboard_controller.h"

namespace velk::standin {

ExtendedToolContent::ExtendedToolContent(DashboardTool tool, DashboardController*, ToolInputs*, bool, QWidget* parent)
    : PendingToolView(tool, parent)
{
}

} // namespace velk::standin
