#pragma once

#include "shell/home/home_screens.h"
#include "support/placeholder_page.h"

namespace velk {

// A small directory page for the home page tests: it shows every search it is handed, offers
// no add action, and hands a website to the assistant when asked.
class FakeDirectoryPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit FakeDirectoryPage(DirectoryPageValues values, QWidget* parent = nullptr);

    const DirectoryPageValues& values() const { return m_values; }
    // The last query shown; none before the first.
    const std::optional<QString>& searchText() const { return m_search; }
    int searchesReceived() const { return m_searches; }
    // Times the page became the shown destination.
    int activations() const { return m_activations; }
    // What the real page does when the user picks "use in assistant" on a site.
    void useInAssistant(const QString& address);

private:
    DirectoryPageValues m_values;
    std::optional<QString> m_search;
    int m_searches = 0;
    int m_activations = 0;
    bool m_active = false;
};

} // namespace velk
