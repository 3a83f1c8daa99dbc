#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

namespace velk {

class AppLocalizations;

// The fifteen site categories, in their listing order. releases and reading are only ever feed
// categories: no catalogue entry files itself under them.
enum class WebsiteCategory {
    ai,
    development,
    design,
    productivity,
    learning,
    utilities,
    search,
    news,
    releases,
    finance,
    reading,
    media,
    social,
    shopping,
    travel,
};

inline constexpr std::array<WebsiteCategory, 15> websiteCategories{
    WebsiteCategory::ai,           WebsiteCategory::development, WebsiteCategory::design,
    WebsiteCategory::productivity, WebsiteCategory::learning,    WebsiteCategory::utilities,
    WebsiteCategory::search,       WebsiteCategory::news,        WebsiteCategory::releases,
    WebsiteCategory::finance,      WebsiteCategory::reading,     WebsiteCategory::media,
    WebsiteCategory::social,       WebsiteCategory::shopping,    WebsiteCategory::travel,
};

// The member name ("productivity").
QString websiteCategoryName(WebsiteCategory category);
std::optional<WebsiteCategory> websiteCategoryFromName(QStringView name);
// The localized label ("Search & reference"); write it through escapeMnemonic on buttons and menus.
QString websiteCategoryLabel(WebsiteCategory category, const AppLocalizations& localizations);

// A site of the directory: a catalogue entry, a custom site of the user, or (with the id "ai:"
// and the address) a cited source. One type for all of them; fields a kind lacks are absent.
struct Website {
    QString id;
    QString name;
    // Always passes websiteUri.
    QString address;
    // Absent for custom sites and cited sources.
    std::optional<WebsiteCategory> category;
    // English one-line description; a custom site's notes (may be empty).
    QString notes;
    std::optional<QString> notesZh;
    std::optional<QString> sourceUrl;
    std::optional<QString> helpUrl;
    QStringList aliases;
    // English note on availability in the user's region.
    std::optional<QString> region;
    std::optional<QString> feedUrl;
    // Where the feed is filed; the site's own category when absent.
    std::optional<WebsiteCategory> feedCategory;

    // A stored custom site {"id", "name", "address", "notes"}, all texts, the address passing
    // websiteUri and the name not blank; texts are kept exactly as stored. None otherwise.
    static std::optional<Website> restore(const JsonValue& value);
    // The stored custom-site object: only these four fields are ever written.
    JsonValue toJson() const;

    QUrl uri() const;
    // The Chinese description for "zh" when there is one, else the English one.
    QString summary(QStringView languageCode) const;
    // The category its feed is listed under: the feed category, else its own (absent without one).
    std::optional<WebsiteCategory> filedFeedCategory() const
    {
        return feedCategory ? feedCategory : category;
    }
    // The official-source link of the details: the source page, else the help page, else the site.
    QString officialSourceAddress() const;

    friend bool operator==(const Website&, const Website&) = default;
};

} // namespace velk
