#include "features/toolbox/application/calculator_history_store.h"

#include "platform/preferences_store.h"

namespace velk {

CalculatorHistoryStore::CalculatorHistoryStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

CalculatorHistoryStore::~CalculatorHistoryStore() = default;

QCoro::Task<> CalculatorHistoryStore::add(CalculatorHistoryEntry entry)
{
    return m_queue.run(
        [preferences = m_preferences, entry = std::move(entry)] { return write(preferences, entry); });
}

QCoro::Task<std::vector<CalculatorHistoryEntry>> CalculatorHistoryStore::load()
{
    // A step that ends at once: its turn comes when everything queued before it has ended, and
    // what is queued after it is not held up by the read below.
    auto m_queueTask = m_queue.run([] { return turnTaken(); });
    co_await m_queueTask;
    auto readTask = read(m_preferences);
    co_return co_await readTask;
}

QCoro::Task<> CalculatorHistoryStore::clear()
{
    return m_queue.run([preferences = m_preferences] { return removeStored(preferences); });
}

QCoro::Task<> CalculatorHistoryStore::turnTaken()
{
    co_return;
}

QCoro::Task<> CalculatorHistoryStore::removeStored(std::shared_ptr<PreferencesStore> preferences)
{
    auto removing = preferences->remove(key);
    co_await removing;
}

QCoro::Task<std::vector<CalculatorHistoryEntry>>
CalculatorHistoryStore::read(std::shared_ptr<PreferencesStore> preferences)
{
    auto reading = preferences->getString(key);
    const std::optional<QString> stored = co_await reading;
    std::vector<CalculatorHistoryEntry> entries;
    if (stored)
        entries = decodeCalculatorHistory(*stored);
    co_return entries;
}

QCoro::Task<> CalculatorHistoryStore::write(std::shared_ptr<PreferencesStore> preferences,
                                            CalculatorHistoryEntry entry)
{
    // A stored text that cannot be read fails here, before anything is written over it.
    auto readTask = read(preferences);
    const std::vector<CalculatorHistoryEntry> entries = co_await readTask;
    if (!entries.empty() && entries.front().expression == entry.expression &&
        entries.front().value == entry.value && entries.front().angle == entry.angle)
        co_return;
    std::vector<CalculatorHistoryEntry> written{entry};
    for (std::size_t i = 0; i < entries.size() && written.size() < std::size_t(limit); ++i)
        written.push_back(entries[i]);
    const QString text = encodeCalculatorHistory(written);
    auto write = preferences->setString(key, text);
    co_await write;
}

} // namespace velk
