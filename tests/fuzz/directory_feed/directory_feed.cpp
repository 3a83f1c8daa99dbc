// The feed reader over any text, and over any bytes decoded by their declared encoding: it never
// crashes, only the feed error is thrown, and what it keeps holds the entry limits, passes the
// address rule and reads back from its own stored form.

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_feed.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "features/web_directory/domain/website_uri.h"

#include "fuzz/fuzz_support.h"

#include <QStringDecoder>

#include <iterator>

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

// The feed's bytes decoded as the fetch decodes them, with an HTTP charset the first byte picks:
// only the feed error is thrown; what is declared nowhere is strict UTF-8.
void directoryFeedDecode(const QByteArray& input)
{
    static const QByteArray charsets[] = {"",    "utf-8",     "iso-8859-1", "windows-1252",
                                          "gbk", "shift_jis", "utf-16",     "x-unknown"};
    const QByteArray charset =
        input.isEmpty() ? QByteArray() : charsets[quint8(input[0]) % std::size(charsets)];
    const QByteArray bytes = input.isEmpty() ? input : input.sliced(1);
    QString text;
    try {
        text = decodeWebsiteFeed(bytes, charset);
    } catch (const WebsiteFeedFormatError&) {
        return;
    }
    if (charset.isEmpty() && !xmlDeclarationEncoding(bytes) && !bytes.startsWith("\xFE\xFF") &&
        !bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString strict = utf8(bytes);
        check(!utf8.hasError() && strict == text, "an undeclared feed read other than as strict UTF-8");
    }
    directoryFeedRead(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, directoryFeedRead);
    directoryFeedDecode(velk::fuzz::bytesOf(data, size));
    return 0;
}
