/*
 * Converts a feed entry to its stored JSON object and back. Address and title decide whether an
 * entry can be restored at all; the remaining fields fall back to an empty or unset value. The
 * address is written fully encoded and goes through the address rule again on reading.
 */
#include "features/web_directory/domain/website_update.h"

#include "features/web_directory/domain/website_uri.h"

namespace velk {

QString WebsiteUpdate::address() const
{
    return websiteAddressText(url);
}

JsonValue WebsiteUpdate::toJson() const
{
    JsonValue value = JsonValue::object();
    value.insert(QStringLiteral("url"), address());
    value.insert(QStringLiteral("title"), title);
    value.insert(QStringLiteral("summary"), summary);
    // Left out when unset, so an entry without full text stays distinct from one whose text is
    // empty.
    if (body)
        value.insert(QStringLiteral("body"), *body);
    // An unset time is stored as null, which restore does not take for a text and so leaves unset.
    value.insert(QStringLiteral("published"),
                 published ? JsonValue(published->toUtc().toIsoString()) : JsonValue());
    value.insert(QStringLiteral("read"), read);
    return value;
}

std::optional<WebsiteUpdate> WebsiteUpdate::restore(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const std::optional<QString> address = value["url"].asString();
    const std::optional<QString> title = value["title"].asString();
    if (!address || !title || title->isEmpty())
        return std::nullopt;
    const std::optional<QUrl> url = websiteUri(*address);
    if (!url)
        return std::nullopt;
    WebsiteUpdate update;
    update.url = *url;
    update.title = *title;
    update.summary = value["summary"].asString().value_or(QString());
    update.body = value["body"].asString();
    if (const std::optional<QString> published = value["published"].asString())
        update.published = Instant::parse(*published);
    update.read = value["read"].asBool().value_or(false);
    return update;
}

} // namespace velk
