/*
 * Reads the stored record of update checks, passing over what cannot be used and returning the
 * rest. The refresh time with the entries and the times of the sites' checks are read separately,
 * so bad content in one part does not cost the other.
 */
#include "features/web_directory/domain/website_updates_record.h"

#include "core/json/json_value.h"

namespace velk {

WebsiteUpdatesRecord WebsiteUpdatesRecord::decode(QStringView text, qsizetype maxEntries)
{
    WebsiteUpdatesRecord out;
    const std::optional<JsonValue> record = JsonValue::parse(text);
    if (!record || !record->isObject())
        return out;
    const JsonValue* refreshed = record->find("refreshedAt");
    const JsonValue* entries = record->find("entries");
    // The refresh key must be present even without a time: null is accepted and leaves it unset,
    // but a missing key or a number skips the entries as well.
    if (refreshed && (refreshed->isNull() || refreshed->isString()) && entries && entries->isObject()) {
        if (const std::optional<QString> time = refreshed->asString())
            out.refreshedAt = Instant::parse(*time);
        for (qsizetype i = 0; i < entries->size(); ++i) {
            const JsonValue& list = entries->at(i);
            if (!list.isArray())
                continue;
            QList<WebsiteUpdate> kept;
            for (const JsonValue& element : list.values()) {
                // Counts the entries kept, not those looked at: with a limit of 2, [bad, x, y, z]
                // gives x, y.
                if (kept.size() == maxEntries)
                    break;
                if (std::optional<WebsiteUpdate> update = WebsiteUpdate::restore(element))
                    kept.append(*update);
            }
            out.entries.append({entries->keyAt(i), kept});
        }
    }
    const JsonValue& checked = (*record)["checkedAt"];
    if (checked.isObject()) {
        for (qsizetype i = 0; i < checked.size(); ++i) {
            const std::optional<QString> time = checked.at(i).asString();
            const std::optional<Instant> at = time ? Instant::parse(*time) : std::nullopt;
            if (at)
                out.checkedAt.append({checked.keyAt(i), *at});
        }
    }
    return out;
}

} // namespace velk
