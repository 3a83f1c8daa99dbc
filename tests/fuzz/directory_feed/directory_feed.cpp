// The feed reader over any text: it never crashes, and what it keeps holds the entry limits, passes
// the address rule and reads back from its own stored form.

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_feed.h"
#include "features/web_directory/domain/website_uri.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void directoryFeedRead(const QString& text)
{
    QList<WebsiteUpdate> updates;
    try {
        updates = parseWebsiteFeed(text, QUrl(QStringLiteral("https://feeds.example.org/a/rss.xml")));
    } catch (const WebsiteFeedFormatError&) {
        return;
    }
    check(updates.size() <= websiteFeed::maxEntries, "more than eight entries");
    for (const WebsiteUpdate& update : updates) {
        check(!update.title.isEmpty(), "an empty title");
        check(codePointCount(update.title) <= websiteFeed::maxTitleCodePoints + 1, "a title too long");
        check(codePointCount(update.summary) <= websiteFeed::maxSummaryCodePoints + 1, "a summary too long");
        check(!update.body || update.body->size() <= websiteFeed::maxBodyUnits, "a body too long");
        check(websiteUri(update.address()).has_value(), "an entry address the rule refuses");
        check(!update.read, "a fresh entry marked read");
        const std::optional<WebsiteUpdate> again = WebsiteUpdate::restore(update.toJson());
        check(again.has_value() && again->address() == update.address() && again->title == update.title,
              "an entry that does not read back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, directoryFeedRead);
    return 0;
}
