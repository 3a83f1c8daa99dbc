/*
 * Fills the registry with factories that turn the common tool arguments into each view's own
 * constructor parameters. The lambdas capture nothing and read everything from the arguments at
 * the time a view is made, so one entry serves cards and full pages alike. Inputs may be null, and
 * each factory that uses them then passes null or an empty callback instead.
 */
#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_content.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/modes/mode_note_actions.h"
#include "features/toolbox/presentation/modes/mode_programming_content.h"
#include "features/toolbox/presentation/stopwatch/stopwatch_content.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/calculator_content.h"
#include "features/toolbox/presentation/tools/dice_content.h"
#include "features/toolbox/presentation/tools/fuel_tool.h"
#include "features/toolbox/presentation/tools/qr_tool_content.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"
#include "features/toolbox/presentation/tools/simple_tool_views.h"
#include "features/toolbox/presentation/world_clock/world_clock_panel.h"

#include <QPointer>

// The one place where a tool's view is plugged into the host. Add a line per tool when its view
// lands, e.g.
//     registry.set(DashboardTool::converter, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
//         return new ConverterTool(args.controller, args.inputs, args.expanded, parent);
//     });
// The wisdom tools are hosted, not listed here: their feature installs their views at start.

namespace velk {

// Runs at each registry reset as well as at first use, so it must be repeatable. A later set() for
// the same tool replaces the earlier one, which makes the order of the calls matter if a tool is
// ever listed twice.
void installToolViews(ToolViewRegistry& registry)
{
    // Converter, countdown, date difference, notes, text, random draw, JSON and the device host.
    registerSimpleToolViews(registry);
    registry.set(DashboardTool::calculator, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        ToolInputs* inputs = args.inputs;
        // Stays empty unless there is a controller, the converter is enabled in its record and the
        // inputs can open tools. This is decided when the calculator view is made.
        std::function<void()> openConverter;
        if (args.controller && args.controller->record().isToolEnabled(DashboardTool::converter) && inputs &&
            inputs->openTool) {
            // The callback is kept by the view and may run much later, so it holds guarded
            // pointers instead of the args reference, which is only good for this call.
            QPointer<QWidget> host(parent);
            QPointer<ToolInputs> shared(inputs);
            openConverter = [host, shared] {
                // Tests everything again, because the host, the inputs or the opener may have gone
                // since the view was made.
                if (host && shared && shared->openTool)
                    shared->openTool(host, DashboardTool::converter);
            };
        }
        return new CalculatorContent(args.controller, inputs ? inputs->calculatorExpression() : nullptr,
                                     args.expanded, std::move(openConverter),
                                     inputs ? inputs->useInAssistant : CalculatorContent::UseInAssistant(),
                                     inputs ? inputs->clipboard : nullptr, parent);
    });
    registry.set(DashboardTool::fuel, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        ToolInputs* inputs = args.inputs;
        // The expanded flag is not passed on, so this view is made the same way on a card and on
        // the full page.
        return new FuelTool(args.controller, inputs ? inputs->fuel() : nullptr,
                            inputs ? inputs->useInAssistant : FuelTool::UseInAssistant(), parent);
    });
    registry.set(DashboardTool::checklist, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new ChecklistContent(args.controller, args.expanded, parent);
    });
    registry.set(DashboardTool::stopwatch, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new StopwatchContent(args.controller, args.expanded,
                                    args.inputs ? args.inputs->note() : nullptr, parent);
    });
    registry.set(DashboardTool::worldClock, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        // The flag is inverted here: a card passes true and the full page false.
        return makeWorldClockPanel(args.controller, !args.expanded, false, parent);
    });
    // The host keeps the card's "Find devices" button; only the full page scans.
    registry.set(DashboardTool::bluetoothFinder, [](const ToolContentArgs&, QWidget* parent) -> QWidget* {
        // forPlatform is handed over as a function and not called here. The arguments can be
        // ignored because the host answers the compact case with its own button before it asks for
        // this view.
        return new BluetoothFinderContent(&BluetoothFinderScanner::forPlatform, {}, parent);
    });
    registry.set(DashboardTool::qr, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        // The platform is looked up at each creation and given to the view as a parameter.
        return new QrToolContent(args.controller, args.inputs ? args.inputs->qr() : nullptr, args.expanded,
                                 args.inputs ? args.inputs->useInAssistant : ToolInputs::UseInAssistant(),
                                 currentDevicePlatform(), parent);
    });
    registry.set(DashboardTool::dice, [](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new DiceContent(args.controller, args.expanded,
                               args.inputs ? args.inputs->useInAssistant : DiceContent::UseInAssistant(),
                               parent);
    });
    // Kept in its own slot beside the json entry, so the ordinary json view remains for the full
    // page and the other modes.
    registry.setProgrammingWorkbench([](const ToolContentArgs& args, QWidget* parent) -> QWidget* {
        return new ModeProgrammingContent(args.controller, args.inputs, parent);
    });
    // This goes to a static setter on QuickNoteTool and not into the registry, so clearing the
    // registry's maps leaves it in place and a reset simply sets it again.
    QuickNoteTool::setNoteActionsFactory([](DashboardController* controller, TextModel* note,
                                            QuickNoteTool::DurationChooser chooseDuration,
                                            QWidget* parent) -> QWidget* {
        // The chooser arrives by value, so it can be moved on into the widget without another
        // copy.
        return new ModeNoteActions(controller, note, std::move(chooseDuration), parent);
    });
}

} // namespace velk
