/*
 * Fills a tool view registry with a factory for each of nine dashboard tools. A factory runs when
 * a view is wanted: it reads the ToolContentArgs it is given, builds the tool's widget under the
 * parent and returns it. Shared state comes in through args.inputs and args.controller, so two
 * views made with the same inputs work on the same text. Nothing is captured, so the registry
 * holds no pointer from registration.
 */
#include "features/toolbox/presentation/tools/simple_tool_views.h"

#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/converter_tool.h"
#include "features/toolbox/presentation/tools/countdown_tool.h"
#include "features/toolbox/presentation/tools/date_difference_tool.h"
#include "features/toolbox/presentation/tools/device_tool_content.h"
#include "features/toolbox/presentation/tools/json_tool.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"
#include "features/toolbox/presentation/tools/text_tool.h"

namespace velk {

namespace {

// The compass measures at once except on a card of the general mode while that mode shows its
// automatic suggestion (no order of the user's own).
bool compassMeasuresAtOnce(const ToolContentArgs& args)
{
    // The full page measures at once in any mode, so the test below concerns cards alone.
    if (args.expanded)
        return true;
    // False takes three things together: the general profile, a controller, and a record whose
    // order() is empty. A general card with a stored order gives true, as does a card without a
    // controller.
    return !(args.profile == DashboardProfile::general && args.controller &&
             !args.controller->record().order());
}

} // namespace

void registerSimpleToolViews(ToolViewRegistry& registry)
{
    registry.set(DashboardTool::converter, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new ConverterTool(args.controller, args.inputs, args.expanded, parent);
    });
    registry.set(DashboardTool::countdown, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new CountdownTool(args.controller, args.profile, args.expanded, args.countdownSideBySide,
                                 parent);
    });
    registry.set(DashboardTool::dateDifference, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new DateDifferenceTool(args.controller, args.inputs, args.expanded, parent);
    });
    registry.set(DashboardTool::notes, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new QuickNoteTool(args.controller, args.inputs, args.profile, args.expanded,
                                 args.autofocusNote, args.noteFocus, parent);
    });
    // Two tools share one factory, which tells them apart by args.tool at build time; the loop
    // variable is not captured.
    for (DashboardTool tool : {DashboardTool::text, DashboardTool::randomDraw}) {
        registry.set(tool, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
            ToolInputs* inputs = args.inputs;
            // Without inputs the tool still builds: it gets a null text input, which leaves its
            // buttons without effect, and an empty assistant callback.
            return new TextTool(args.tool, args.controller, inputs ? inputs->textInput(args.tool) : nullptr,
                                args.expanded, inputs ? inputs->useInAssistant : TextTool::UseInAssistant(),
                                parent);
        });
    }
    registry.set(DashboardTool::json, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new JsonTool(args.controller, args.inputs, args.expanded, parent);
    });
    for (DashboardTool tool : {DashboardTool::compass, DashboardTool::level}) {
        registry.set(tool, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
            ToolInputs* inputs = args.inputs;
            // Missing inputs are replaced by default-constructed compass and level values, so the
            // content is built either way.
            return new DeviceToolContent(
                args.tool, args.expanded, inputs ? inputs->compass() : ToolInputs::Compass(),
                inputs ? inputs->level() : ToolInputs::Level(), compassMeasuresAtOnce(args), parent);
        });
    }
}

} // namespace velk
