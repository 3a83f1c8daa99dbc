/*
 * Reads and writes the history of cited sources together with its switch. Reading restores the
 * elements one by one and merges those that share an identity key; writing stores the list as it
 * stands, without looking for repeats.
 */
#include "features/web_directory/domain/website_source_record.h"

#include <QHash>

namespace velk {

WebsiteSourceRecord WebsiteSourceRecord::decode(QStringView text)
{
    const JsonValue stored = JsonValue::parseOrThrow(text);
    WebsiteSourceRecord record;
    if (!stored.isObject())
        return record;
    record.automatic = stored["automatic"] == JsonValue(true);
    const JsonValue& list = stored["sources"];
    if (!list.isArray())
        return record;
    QHash<QString, qsizetype> at;
    for (const JsonValue& element : list.values()) {
        const std::optional<WebsiteSource> source = WebsiteSource::restore(element);
        if (!source)
            continue;
        const QString key = source->key();
        // Stored A, B, A2, where A2 has the key of A, gives A2, B: the later value in the earlier
        // place.
        if (const auto found = at.constFind(key); found != at.cend()) {
            record.sources[*found] = *source;
        } else {
            // The size before the append is the index the new source gets.
            at.insert(key, record.sources.size());
            record.sources.append(*source);
        }
    }
    return record;
}

QString WebsiteSourceRecord::encode() const
{
    std::vector<JsonValue> stored;
    stored.reserve(static_cast<std::size_t>(sources.size()));
    for (const WebsiteSource& source : sources)
        stored.push_back(source.toJson());
    return JsonValue::object({{QStringLiteral("automatic"), automatic},
                              {QStringLiteral("sources"), JsonValue::array(std::move(stored))}})
        .toCompactString();
}

} // namespace velk
