/*
 * Builds the JSON, source lists and URLs the product discovery tests share. A test starts from a
 * finding that is valid as it stands, swaps one member with withMember, and pairs it with sources
 * made from the same URL helpers.
 */
#pragma once

#include "core/json/json_value.h"
#include "features/web_directory/domain/website_source.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velk::test {

// A valid finding as a model would write it; tests change one member at a time.
inline JsonValue findingJson(const QString& url, const QString& signal = QStringLiteral("useful"),
                             const JsonValue& published = JsonValue(), const JsonValue& target = JsonValue())
{
    // The published and target members stay present as JSON null when the caller gives neither.
    return JsonValue::object({
        {QStringLiteral("url"), url},
        {QStringLiteral("title"), QStringLiteral("Tally counter")},
        {QStringLiteral("signal"), signal},
        {QStringLiteral("published"), published},
        {QStringLiteral("evidence"), QStringLiteral("Store listing and changelog")},
        {QStringLiteral("problem"), QStringLiteral("Counting by hand")},
        {QStringLiteral("interaction"), QStringLiteral("Tap to count; inferred: long press resets")},
        {QStringLiteral("highlight"), QStringLiteral("One large button")},
        {QStringLiteral("proposal"), QStringLiteral("Add a tally mode")},
        {QStringLiteral("acceptance"), QStringLiteral("Tapping twice shows 2")},
        {QStringLiteral("effort"), QStringLiteral("small")},
        {QStringLiteral("target"), target},
    });
}

// Takes the object by value, so the caller's JSON stays as it was and one valid finding can serve
// several cases.
inline JsonValue withMember(JsonValue object, const QString& key, JsonValue value)
{
    object.insert(key, std::move(value));
    return object;
}

// Leaves out URLs that WebsiteSource::restore refuses, so the result can be shorter than the input
// and indexes need not match.
inline QList<WebsiteSource> citedSources(const QStringList& urls)
{
    QList<WebsiteSource> sources;
    for (const QString& url : urls)
        if (auto source = WebsiteSource::restore(url))
            sources.append(*source);
    return sources;
}

// The id is appended as it is, without escaping.
inline const QString gpUrl(const QString& id)
{
    return QStringLiteral("https://play.google.com/store/apps/details?id=") + id;
}
inline const QString fdUrl(const QString& id)
{
    return QStringLiteral("https://f-droid.org/packages/") + id;
}
inline const QString ghUrl(const QString& path)
{
    return QStringLiteral("https://github.com/") + path;
}

} // namespace velk::test
