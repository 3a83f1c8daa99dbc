// libFuzzer target for the stored lists that are read, changed and written back: the usage
// records (one stored item a line), the calculator history and the directory's update checks.
// Only the documented errors are thrown; what reads writes back to a text that reads the same,
// and the limits hold.
#include "core/json/json_error.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/toolbox/domain/calculation/calculator_history.h"
#include "features/web_directory/domain/website_updates_record.h"
#include "fuzz/fuzz_support.h"

#include <QSet>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Each line is tried on its own, so a refused one is skipped and the next still read. Splitting
// keeps empty parts: "a\n\nb" gives three items, the middle one empty.
void checkUsageItems(const QString& text)
{
    for (const QString& item : text.split(u'\n')) {
        if (const auto record = velk::ModelUsageRecord::fromStoredItem(item)) {
            // Tested before it is dereferenced, so a written item that is refused fails the check.
            const auto back = velk::ModelUsageRecord::fromStoredItem(record->toStoredItem());
            velk::fuzz::check(back && *back == *record, "a usage record reads back the same");
        }
    }
}

void checkCalculatorHistory(const QString& text)
{
    std::vector<velk::CalculatorHistoryEntry> entries;
    try {
        // A refusal ends only this check; the caller still goes on to the website updates.
        entries = velk::decodeCalculatorHistory(text);
    } catch (const velk::JsonFormatError&) {
        return;
    }
    for (const auto& entry : entries) {
        // The size counts UTF-16 code units, so a character outside the BMP takes two of the 256.
        velk::fuzz::check(!entry.expression.isEmpty() && entry.expression.size() <= 256,
                          "expressions keep their limit");
        // Also needed by the == on values below, since a NaN is not equal to itself.
        velk::fuzz::check(std::isfinite(entry.value), "values are finite");
    }
    // Outside the try on purpose: a format error on the encoder's own output must escape as a
    // failure, not pass as refused input.
    const std::vector<velk::CalculatorHistoryEntry> back =
        velk::decodeCalculatorHistory(velk::encodeCalculatorHistory(entries));
    // Comes before the loop, which runs to back.size() but indexes entries as well.
    velk::fuzz::check(back.size() == entries.size(), "the history reads back whole");
    for (std::size_t i = 0; i < back.size(); ++i) {
        velk::fuzz::check(back[i].expression == entries[i].expression && back[i].value == entries[i].value &&
                              back[i].angle == entries[i].angle && back[i].at == entries[i].at,
                          "the history reads back the same");
    }
}

void checkWebsiteUpdates(const QString& text)
{
    constexpr qsizetype maxEntries = 8;
    // No exception is caught here, so malformed text has to come back as a record.
    const velk::WebsiteUpdatesRecord record = velk::WebsiteUpdatesRecord::decode(text, maxEntries);
    QSet<QString> sites;
    for (const auto& [site, updates] : record.entries) {
        velk::fuzz::check(!sites.contains(site), "a site's entries come once");
        sites.insert(site);
        velk::fuzz::check(updates.size() <= maxEntries, "at most eight entries a site");
        for (const velk::WebsiteUpdate& update : updates) {
            const auto back = velk::WebsiteUpdate::restore(update.toJson());
            velk::fuzz::check(back && *back == update, "an entry reads back the same");
        }
    }
    // A set of its own, as a site may stand in both entries and checkedAt.
    QSet<QString> checked;
    for (const auto& [site, at] : record.checkedAt) {
        velk::fuzz::check(!checked.contains(site), "a site's check comes once");
        checked.insert(site);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        checkUsageItems(text);
        checkCalculatorHistory(text);
        checkWebsiteUpdates(text);
    });
    return 0;
}
