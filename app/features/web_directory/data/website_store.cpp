#include "features/web_directory/data/website_store.h"

#include "platform/preferences_store.h"

#include <QSet>
#include <QUuid>

// Awaited tasks are named locals: GCC 12 can destroy non-trivial temporaries of a co_await
// expression twice.

namespace velk {

WebsiteStore::WebsiteStore(std::shared_ptr<PreferencesStore> preferences) : m_preferences(std::move(preferences)) {}

QString WebsiteStore::encode(const WebsitePreferences& preferences)
{
    std::vector<JsonValue> custom;
    custom.reserve(static_cast<std::size_t>(preferences.custom.size()));
    for (const Website& site : preferences.custom)
        custom.push_back(site.toJson());
    return JsonValue::object({{QStringLiteral("favorites"), JsonValue(preferences.favorites)},
                              {QStringLiteral("custom"), JsonValue::array(std::move(custom))}})
        .toCompactString();
}

WebsitePreferences WebsiteStore::decode(QStringView text)
{
    const std::optional<JsonValue> stored = JsonValue::parse(text);
    if (!stored)
        throw WebsiteStoreFormatError("The stored directory is not JSON");
    if (!stored->isObject())
        throw WebsiteStoreFormatError("The stored directory is not an object");

    WebsitePreferences preferences;
    const JsonValue& favorites = (*stored)["favorites"];
    if (favorites.isArray()) {
        QSet<QString> seen;
        for (const JsonValue& element : favorites.values()) {
            const std::optional<QString> id = element.asString();
            if (id && !seen.contains(*id)) {
                seen.insert(*id);
                preferences.favorites.append(*id);
            }
        }
    } else if (!favorites.isNull()) {
        throw WebsiteStoreFormatError("The stored favourites are not a list");
    }

    const JsonValue& custom = (*stored)["custom"];
    if (custom.isArray()) {
        QSet<QString> ids;
        for (const JsonValue& element : custom.values()) {
            std::optional<Website> site = Website::restore(element);
            if (!site)
                continue;
            // An old file or an import may repeat an id; sites are edited and deleted by id.
            while (ids.contains(site->id))
                site->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ids.insert(site->id);
            preferences.custom.append(*site);
        }
    } else if (!custom.isNull()) {
        throw WebsiteStoreFormatError("The stored custom sites are not a list");
    }
    return preferences;
}

QCoro::Task<WebsitePreferences> WebsiteStore::load() const
{
    auto reading = m_preferences->getString(key);
    const std::optional<QString> text = co_await std::move(reading);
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
