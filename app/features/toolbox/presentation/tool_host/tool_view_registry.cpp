/*
 * Keeps the view, page and motif of each tool in maps that start out with the toolbox's own table
 * and can be changed entry by entry afterwards.
 */
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"

namespace velk {

ToolViewRegistry& ToolViewRegistry::instance()
{
    static ToolViewRegistry registry;
    return registry;
}

ToolViewRegistry::ToolViewRegistry()
{
    reset();
}

void ToolViewRegistry::reset()
{
    m_views.clear();
    m_pages.clear();
    m_motifs.clear();
    m_programming = {};
    // On first use this runs inside the constructor, so the installer must work on the registry it
    // is given; calling instance() from there would re-enter the static's initialisation.
    installToolViews(*this);
}

ToolViewFactory ToolViewRegistry::toolView(DashboardTool tool) const
{
    return m_views.value(tool);
}

const ToolMotif* ToolViewRegistry::motif(DashboardTool tool) const
{
    const auto found = m_motifs.constFind(tool);
    // The pointer leads into the map and holds only until the motifs are next changed or reset.
    return found == m_motifs.constEnd() ? nullptr : &*found;
}

void ToolViewRegistry::set(DashboardTool tool, ToolViewFactory factory)
{
    // An empty factory removes the entry, so toolView() never finds a stored but uncallable one.
    if (factory)
        m_views.insert(tool, std::move(factory));
    else
        m_views.remove(tool);
}

void ToolViewRegistry::setPage(DashboardTool tool, ToolPageFactory factory)
{
    if (factory)
        m_pages.insert(tool, std::move(factory));
    else
        m_pages.remove(tool);
}

void ToolViewRegistry::setMotif(DashboardTool tool, std::optional<ToolMotif> motif)
{
    if (motif)
        m_motifs.insert(tool, std::move(*motif));
    else
        m_motifs.remove(tool);
}

} // namespace velk
