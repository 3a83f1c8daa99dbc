#pragma once

#include "features/web_directory/domain/website.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velk {

// The user's part of the directory: favourite site ids and custom sites, both in order.
struct WebsitePreferences {
    QStringList favorites;
    QList<Website> custom;

    WebsitePreferences copyWith(std::optional<QStringList> favorites, std::optional<QList<Website>> custom = std::nullopt) const
    {
        return WebsitePreferences{favorites ? *favorites : this->favorites, custom ? *custom : this->custom};
    }

    friend bool operator==(const WebsitePreferences&, const WebsitePreferences&) = default;
};

} // namespace velk
