// The directory's stored records from any text: the cited-source history (any JSON reads, only
// text that is not JSON is refused) and the favourites with custom sites (refused only with
// WebsiteStoreFormatError). What was read writes back to a text that reads the same, and custom
// site ids come out unique.

#include "core/json/json_error.h"
#include "features/web_directory/domain/website_preferences.h"
#include "features/web_directory/domain/website_source_record.h"

#include "fuzz/fuzz_support.h"

#include <QSet>

using namespace velk;
using velk::fuzz::check;

namespace {

void directoryRecordsRead(const QString& text)
{
    try {
        const WebsiteSourceRecord record = WebsiteSourceRecord::decode(text);
        QSet<QString> keys;
        for (const WebsiteSource& source : record.sources)
            keys.insert(source.key());
        check(keys.size() == record.sources.size(), "a history key kept twice");
        check(WebsiteSourceRecord::decode(record.encode()) == record, "a history that does not read back");
    } catch (const JsonFormatError&) {
        check(!JsonValue::parse(text).has_value(), "valid JSON refused as a history");
    }

    try {
        const WebsitePreferences preferences = WebsitePreferences::decode(text);
        QSet<QString> ids;
        for (const Website& site : preferences.custom) {
            ids.insert(site.id);
            check(!site.category.has_value() && site.aliases.isEmpty(),
                  "a custom site with catalogue fields");
        }
        check(ids.size() == preferences.custom.size(), "a custom id kept twice");
        check(QSet<QString>(preferences.favorites.begin(), preferences.favorites.end()).size() ==
                  preferences.favorites.size(),
              "a favourite kept twice");
        check(WebsitePreferences::decode(preferences.encode()) == preferences,
              "preferences that do not read back");
    } catch (const WebsiteStoreFormatError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, directoryRecordsRead);
    return 0;
}
