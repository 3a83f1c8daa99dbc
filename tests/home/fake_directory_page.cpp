/*
 * Records the searches that arrive through the query notifier, clears the add action when it is
 * made, and passes a website on through a callback that may be unset.
 */
#include "fake_directory_page.h"

namespace velk {

FakeDirectoryPage::FakeDirectoryPage(DirectoryPageValues values, QWidget* parent)
    : PlaceholderPage(HomeDestination::webDirectory, parent), m_values(std::move(values))
{
    if (auto* query = m_values.searchQuery) {
        connect(query, &ObservableNotifier::changed, this, [this, query] {
            // An empty value is not a search, so the last query stays readable.
            if (!query->value())
                return;
            m_search = query->value();
            ++m_searches;
            showHanded(*m_search);
        });
    }
    // Nothing can be added to a directory that does not exist yet.
    if (m_values.addAction && m_values.addAction->value())
        m_values.addAction->setValue(std::nullopt);
    if (auto* active = m_values.active) {
        // Taken at the start, so a page made while active counts no activation until the flag
        // falls and rises again.
        m_active = active->value();
        connect(active, &ObservableNotifier::changed, this, [this, active] {
            if (active->value() && !m_active)
                ++m_activations;
            m_active = active->value();
        });
    }
}

void FakeDirectoryPage::useInAssistant(const QString& address)
{
    if (m_values.onUseInAssistant)
        m_values.onUseInAssistant(address);
}

} // namespace velk
