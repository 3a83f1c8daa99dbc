#pragma once

#include "features/toolbox/presentation/tool_host/tool_content_args.h"

#include <QMap>

#include <functional>

namespace velk {

// Where each tool's view comes from. The tool host asks here instead of naming the views, so a
// tool that lands plugs in with one line in tool_view_table.cpp (or, in tests, with set()).
// A slot without a view shows the plain "not available yet" view.
class ToolViewRegistry {
public:
    // The views the host dispatches to, in the host's own terms.
    enum class Slot {
        tool,                 // the tool's own view (card and page), by tool
        programmingWorkbench, // the json card of the coding mode
    };

    static ToolViewRegistry& instance();

    // The tool's own view; none when the tool has not landed yet.
    ToolViewFactory toolView(DashboardTool tool) const;
    ToolViewFactory programmingWorkbench() const { return m_programming; }

    void set(DashboardTool tool, ToolViewFactory factory);
    void setProgrammingWorkbench(ToolViewFactory factory) { m_programming = std::move(factory); }
    // Back to the built-in table (tests).
    void reset();

private:
    ToolViewRegistry();

    QMap<DashboardTool, ToolViewFactory> m_views;
    ToolViewFactory m_programming;
};

// The built-in table of tool views, filled by tool_view_table.cpp.
void installToolViews(ToolViewRegistry& registry);

} // namespace velk
