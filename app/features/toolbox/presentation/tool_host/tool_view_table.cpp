#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/stopwatch/stopwatch_content.h"
#include "features/toolbox/presentation/tools/dice_content.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"
#include "features/toolbox/presentation/tools/simple_tool_views.h"
#include "features/toolbox/presentation/world_clock/world_clock_panel.h"

// The one place where a tool's view is plugged into the host. Add a line per tool when its view
// lands, e.g.
//     registry.set(DashboardTool::converter, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
//         return new ConverterTool(args.controller, args.inputs, args.expanded, parent);
//     });
// Tools without a line show the plain "not available yet" view of the host.

namespace velk {

void installToolViews(ToolViewRegistry& registry)
{
    // Converter, countdown, date difference, notes, text, random draw, JSON and the device host.
    registerSimpleToolViews(registry);
    registry.set(DashboardTool::checklist, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new ChecklistContent(args.controller, args.expanded, parent);
    });
    registry.set(DashboardTool::stopwatch, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new StopwatchContent(args.controller, args.expanded, args.inputs ? args.inputs->note() : nullptr, parent);
    });
    registry.set(DashboardTool::worldClock, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return makeWorldClockPanel(args.controller, !args.expanded, false, parent);
    });
    registry.set(DashboardTool::qr, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new QrToolContent(args.controller, args.inputs ? args.inputs->qr() : nullptr, args.expanded,
                                 args.inputs ? args.inputs->useInAssistant : ToolInputs::UseInAssistant(),
                                 currentDevicePlatform(), parent);
    });
    registry.set(DashboardTool::dice, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new DiceContent(args.controller, args.expanded,
                               args.inputs ? args.inputs->useInAssistant : DiceContent::UseInAssistant(), parent);
    });
}

} // namespace velk
