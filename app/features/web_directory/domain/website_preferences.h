#pragma once

#include "features/web_directory/domain/website.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velk {

// The stored directory value could not be read: not JSON, not an object, or "favorites" or
// "custom" of another type than a list.
class WebsiteStoreFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's part of the directory: favourite site ids and custom sites, both in order.
struct WebsitePreferences {
    QStringList favorites;
    QList<Website> custom;

    WebsitePreferences copyWith(std::optional<QStringList> favorites,
                                std::optional<QList<Website>> custom = std::nullopt) const
    {
        return WebsitePreferences{favorites ? *favorites : this->favorites, custom ? *custom : this->custom};
    }

    // {"favorites": [...], "custom": [{"id", "name", "address", "notes"}, ...]}, favourites first.
    QString encode() const;
    // Non-text and repeated favourites are dropped, malformed custom sites too, and a custom site
    // whose id repeats an earlier one gets a fresh id. Throws WebsiteStoreFormatError for text
    // that is not JSON, a value that is not an object, or lists of another type.
    static WebsitePreferences decode(QStringView text);

    friend bool operator==(const WebsitePreferences&, const WebsitePreferences&) = default;
};

} // namespace velk
