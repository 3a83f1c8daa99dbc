#pragma once

#include "shell/home/home_screens.h"
#include "support/placeholder_page.h"

#include <QStringList>

namespace velk {

// A small assistant for the home page tests: every draft it is handed counts as a new chat
// and every website is kept, so hand-overs can be seen; it can ask for a directory search and a
// tool page as the real workspace does.
class FakeAssistantWorkspace : public PlaceholderPage {
    Q_OBJECT
public:
    explicit FakeAssistantWorkspace(AssistantWorkspaceValues values, QWidget* parent = nullptr);

    const AssistantWorkspaceValues& values() const { return m_values; }
    // Every draft that opened a new chat, in order.
    const QStringList& draftsReceived() const { return m_drafts; }
    const QStringList& websitesReceived() const { return m_websites; }
    int activations() const { return m_activations; }

    void searchDirectory(const QString& query);
    void openTool(DashboardTool tool);

private:
    AssistantWorkspaceValues m_values;
    QStringList m_drafts;
    QStringList m_websites;
    int m_activations = 0;
    bool m_active = false;
};

} // namespace velk
