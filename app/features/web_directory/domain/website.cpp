/*
 * Gives categories their names and back, moves custom sites in and out of JSON, and picks which
 * text or address of a site to show. restore and toJson form a pair over the same four fields, so
 * anything else set on a site is gone after a round trip. Malformed input gives an absent result
 * here, not an exception.
 */
#include "features/web_directory/domain/website.h"

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_uri.h"

#include <iterator>

namespace velk {

namespace {

// Indexed by the enum value, so the order must follow WebsiteCategory: releases has value 8 and
// its name sits at index 8. The assertion below catches a missing name but not two swapped ones.
constexpr const char* websiteCategoryNames[] = {
    "ai",       "development", "design",  "productivity", "learning", "utilities", "search", "news",
    "releases", "finance",     "reading", "media",        "social",   "shopping",  "travel",
};
static_assert(std::size(websiteCategoryNames) == websiteCategories.size(),
              "one name per category, in member order");

} // namespace

QString websiteCategoryName(WebsiteCategory category)
{
    return QString::fromLatin1(websiteCategoryNames[static_cast<std::size_t>(category)]);
}

std::optional<WebsiteCategory> websiteCategoryFromName(QStringView name)
{
    // The match is exact and case-sensitive: "news" is found, "News" is not.
    for (WebsiteCategory category : websiteCategories) {
        if (name == QLatin1String(websiteCategoryNames[static_cast<std::size_t>(category)]))
            return category;
    }
    return std::nullopt;
}

std::optional<Website> Website::restore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const std::optional<QString> id = value["id"].asString();
    const std::optional<QString> name = value["name"].asString();
    const std::optional<QString> address = value["address"].asString();
    const std::optional<QString> notes = value["notes"].asString();
    // Notes may be empty, but they must be present as text.
    if (!id || !name || !address || !notes)
        return std::nullopt;
    if (!websiteUri(*address) || isBlank(*name))
        return std::nullopt;
    Website site;
    site.id = *id;
    site.name = *name;
    site.address = *address;
    site.notes = *notes;
    return site;
}

JsonValue Website::toJson() const
{
    return JsonValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("address"), address},
                              {QStringLiteral("notes"), notes}});
}

QUrl Website::uri() const
{
    // An address that websiteUri refuses gives an empty QUrl, so callers need no optional.
    return websiteUri(address).value_or(QUrl());
}

QString Website::summary(QStringView languageCode) const
{
    return languageCode == u"zh" && notesZh ? *notesZh : notes;
}

QString Website::officialSourceAddress() const
{
    if (sourceUrl)
        return *sourceUrl;
    if (helpUrl)
        return *helpUrl;
    return address;
}

} // namespace velk
