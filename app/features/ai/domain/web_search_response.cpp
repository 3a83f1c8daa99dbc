/*
 * Gathers the website sources and text of a web search answer out of loosely shaped JSON. The two
 * readers collect candidate rows from the places a reply may hold them and pass the whole list to
 * distinct(), which drops unreadable rows and folds repeats together. The order of gathering
 * therefore decides both the order of the result and whose title is kept.
 */
#include "features/ai/domain/web_search_response.h"

#include <QHash>
#include <QStringList>

namespace velk {

namespace {

// Anything but an array adds nothing, so callers pass a member on without checking it first.
void webSearchAppendList(QList<JsonValue>& rows, const JsonValue& list)
{
    if (list.isArray())
        rows.append(QList<JsonValue>(list.values().begin(), list.values().end()));
}

// Static, so the returned reference stays valid while the loops in fromResponsesApi walk it in
// place of a member that is not an array.
const std::vector<JsonValue>& webSearchNoValues()
{
    static const std::vector<JsonValue> none;
    return none;
}

} // namespace

QList<WebsiteSource> WebSearchResponse::distinct(const QList<JsonValue>& rows)
{
    QList<WebsiteSource> out;
    // Maps a source's key to its position in `out`.
    QHash<QString, qsizetype> at;
    for (const JsonValue& row : rows) {
        const JsonValue* citation = row.isObject() ? row.find("url_citation") : nullptr;
        // A null "url_citation" counts as absent, and the row itself is read instead.
        const JsonValue& value = citation && !citation->isNull() ? *citation : row;
        const auto source = WebsiteSource::restore(value);
        if (!source)
            continue;
        const QString key = source->key();
        if (const auto found = at.find(key); found != at.end()) {
            // A repeat keeps the first one's place: rows A, B, A give A, B, and the second A only
            // fills gaps in the first.
            out[*found] = out[*found].filledFrom(*source);
            continue;
        }
        at.insert(key, out.size());
        out.append(*source);
    }
    return out;
}

QList<WebsiteSource> WebSearchResponse::chatSources(const JsonValue& object, const JsonValue& part)
{
    QList<JsonValue> rows;
    webSearchAppendList(rows, object["search_results"]);
    webSearchAppendList(rows, object["citations"]);
    webSearchAppendList(rows, part["citations"]);
    webSearchAppendList(rows, part["annotations"]);
    for (const JsonValue* holder : {&object, &part}) {
        const JsonValue& info = (*holder)["search_info"];
        if (info.isObject())
            webSearchAppendList(rows, info["search_results"]);
    }
    return distinct(rows);
}

WebSearchResponse WebSearchResponse::fromResponsesApi(const JsonValue& reply)
{
    QStringList texts;
    QList<JsonValue> annotations;
    QList<JsonValue> searched;
    const JsonValue& output = reply["output"];
    for (const JsonValue& item : output.isArray() ? output.values() : webSearchNoValues()) {
        if (!item.isObject())
            continue;
        const auto type = item["type"].asString();
        if (type == u"message" && item["role"].asString() == u"assistant") {
            const JsonValue& parts = item["content"];
            for (const JsonValue& content : parts.isArray() ? parts.values() : webSearchNoValues()) {
                // A part without a text string is skipped together with its annotations.
                if (!content.isObject() || content["type"].asString() != u"output_text" ||
                    !content["text"].isString())
                    continue;
                texts.append(*content["text"].asString());
                webSearchAppendList(annotations, content["annotations"]);
            }
        } else if (type == u"web_search_call" && item["action"].isObject()) {
            webSearchAppendList(searched, item["action"]["sources"]);
        }
    }
    return WebSearchResponse{texts.join(QStringLiteral("\n\n")), distinct(annotations + searched)};
}

} // namespace velk
