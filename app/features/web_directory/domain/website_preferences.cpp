/*
 * Writes the user's favourites and custom sites as one compact JSON text and reads them back.
 * Reading is strict about the outer shape, where a wrong type throws, and lenient about the
 * elements, where an unusable one is skipped. The result is built in a local value, so a throw
 * hands the caller no half-read directory.
 */
#include "features/web_directory/domain/website_preferences.h"

#include <QSet>
#include <QUuid>

namespace velk {

QString WebsitePreferences::encode() const
{
    std::vector<JsonValue> written;
    written.reserve(static_cast<std::size_t>(custom.size()));
    for (const Website& site : this->custom)
        written.push_back(site.toJson());
    return JsonValue::object({{QStringLiteral("favorites"), JsonValue(favorites)},
                              {QStringLiteral("custom"), JsonValue::array(std::move(written))}})
        .toCompactString();
}

WebsitePreferences WebsitePreferences::decode(QStringView text)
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
        // The first occurrence fixes the place: ["a", 3, "b", "a"] gives a, b.
        for (const JsonValue& element : favorites.values()) {
            const std::optional<QString> id = element.asString();
            if (id && !seen.contains(*id)) {
                seen.insert(*id);
                preferences.favorites.append(*id);
            }
        }
    } else if (!favorites.isNull()) {
        // Null passes as an empty list; a text, number or object throws.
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
            // Added after the loop, so the set holds the final id. With ids a, b, a the third site
            // is renamed, and a favourite "a" goes on meaning the first.
            ids.insert(site->id);
            preferences.custom.append(*site);
        }
    } else if (!custom.isNull()) {
        throw WebsiteStoreFormatError("The stored custom sites are not a list");
    }
    return preferences;
}

} // namespace velk
