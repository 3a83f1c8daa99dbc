/*
 * Reads and writes the directory's preferences as one text under a single key. Both directions
 * pass through WebsitePreferences, which alone knows the shape of the text, so this class holds
 * nothing but the shared preferences store.
 */
#include "features/web_directory/data/website_store.h"

#include "platform/preferences_store.h"

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

WebsiteStore::WebsiteStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

QString WebsiteStore::encode(const WebsitePreferences& preferences)
{
    return preferences.encode();
}

WebsitePreferences WebsiteStore::decode(QStringView text)
{
    return WebsitePreferences::decode(text);
}

QCoro::Task<WebsitePreferences> WebsiteStore::load() const
{
    auto reading = m_preferences->getString(key);
    const std::optional<QString> text = co_await std::move(reading);
    // Just an absent value becomes the empty one; a stored text, even a malformed one, goes to
    // decode, whose exception reaches the awaiting caller.
    if (!text)
        co_return WebsitePreferences{};
    co_return decode(*text);
}

QCoro::Task<> WebsiteStore::save(WebsitePreferences preferences) const
{
    const QString text = encode(preferences);
    auto writing = m_preferences->setString(key, text);
    co_await std::move(writing);
}

} // namespace velk
