/*
 * Listens to the notifiers in the values it is given and records what they bring, skipping empty
 * values, while searchDirectory and openTool go the other way through callbacks that may be unset.
 */
#include "fake_assistant_workspace.h"

namespace velk {

FakeAssistantWorkspace::FakeAssistantWorkspace(AssistantWorkspaceValues values, QWidget* parent)
    : PlaceholderPage(HomeDestination::assistant, parent), m_values(std::move(values))
{
    if (auto* draft = m_values.draftImport) {
        connect(draft, &ObservableNotifier::changed, this, [this, draft] {
            if (!draft->value())
                return;
            m_drafts.append(*draft->value());
            showHanded(*draft->value());
        });
    }
    if (auto* website = m_values.websiteInsert) {
        connect(website, &ObservableNotifier::changed, this, [this, website] {
            if (!website->value())
                return;
            m_websites.append(*website->value());
            showHanded(*website->value());
        });
    }
    if (auto* active = m_values.active) {
        // Starts from the current flag, so a page made while already active does not count that as
        // an activation. After it, a change from false to true counts: false, true, true, false,
        // true gives 2.
        m_active = active->value();
        connect(active, &ObservableNotifier::changed, this, [this, active] {
            if (active->value() && !m_active)
                ++m_activations;
            m_active = active->value();
        });
    }
}

void FakeAssistantWorkspace::searchDirectory(const QString& query)
{
    if (m_values.onSearchDirectory)
        m_values.onSearchDirectory(query);
}

void FakeAssistantWorkspace::openTool(DashboardTool tool)
{
    if (m_values.onOpenTool)
        m_values.onOpenTool(this, tool);
}

} // namespace velk
