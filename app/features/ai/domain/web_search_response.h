#pragma once

#include "core/json/json_value.h"
#include "features/web_directory/domain/website_source.h"

#include <QList>
#include <QString>

namespace velk {

// A web search answer: the output texts joined by a blank line, and the sources it cites.
struct WebSearchResponse {
    QString text;
    QList<WebsiteSource> sources;

    // From a Responses-API reply: sources cited in the text first, then those the search call
    // listed; once per address.
    static WebSearchResponse fromResponsesApi(const JsonValue& reply);
    // The sources one chat completion object (and its message or delta) cites, once per address.
    static QList<WebsiteSource> chatSources(const JsonValue& object, const JsonValue& part);
    // Rows (addresses, source objects, {"url_citation": ...}) as sources, once per address: the
    // first non-empty title and summary of an address win.
    static QList<WebsiteSource> distinct(const QList<JsonValue>& rows);
};

} // namespace velk
