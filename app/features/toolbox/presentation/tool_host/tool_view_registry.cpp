#include "features/toolbox/presentation/tool_host/tool_view_registry.h"

namespace velk {

ToolViewRegistry& ToolViewRegistry::instance()
{
    static ToolViewRegistry registry;
    return registry;
}

ToolViewRegistry::ToolViewRegistry() { reset(); }

void ToolViewRegistry::reset()
{
    m_views.clear();
    m_programming = {};
    installToolViews(*this);
}

ToolViewFactory ToolViewRegistry::toolView(DashboardTool tool) const { return m_views.value(tool); }

void ToolViewRegistry::set(DashboardTool tool, ToolViewFactory factory)
{
    if (factory)
        m_views.insert(tool, std::move(factory));
    else
        m_views.remove(tool);
}

} // namespace velk
