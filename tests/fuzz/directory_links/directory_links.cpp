// The import page path over any bytes: encoding sniffing and decoding, then link collection. It
// never crashes, and every link kept passes the rule, is new, and keeps the limits.

#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_html_encoding.h"
#include "features/web_directory/domain/website_link_collection.h"
#include "features/web_directory/domain/website_uri.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

// Treats the whole input as one fetched page: a short first line doubles as the transport value,
// the bytes are decoded with it, links are collected against a fixed base address, and each link
// kept is checked. The results of the prescan and the charset reader are dropped, so those two
// calls only have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = velk::fuzz::bytesOf(data, size);
    (void)htmlMetaPrescan(bytes);
    const qsizetype cut = bytes.indexOf('\n');
    // A first line of 1 to 39 bytes is used. Without a line feed indexOf gives -1, and the value
    // stays empty. The line is not cut from bytes, so it is decoded as page text too.
    const QByteArray transport = cut > 0 && cut < 40 ? bytes.left(cut) : QByteArray();
    (void)htmlContentTypeCharset(transport);
    const QString page = decodeHtmlPage(bytes, transport, "windows-1252");
    const WebsiteImportRule rule(QUrl(QStringLiteral("https://list.example/")), QStringLiteral("example"), {},
                                 {});
    const QSet<QString> known{QStringLiteral("https://known.example/")};
    const QList<WebsiteCollectedLink> links =
        collectWebsiteLinks(page, QUrl(QStringLiteral("https://list.example/a/b")),
                            WebsiteImportRule(rule.source(), {}, {}, {}), known);
    check(links.size() <= websiteLinkCollection::maxLinks, "more than fifty links");
    QSet<QString> seen;
    for (const WebsiteCollectedLink& link : links) {
        const QString text = websiteAddressText(link.url);
        check(websiteUri(text).has_value(), "a link the address rule refuses");
        check(!link.url.hasFragment() && !link.url.path().isEmpty(), "a link that is not a link key");
        check(!known.contains(text) && !seen.contains(text), "a link collected twice");
        check(graphemeCount(link.name) <= websiteLinkCollection::maxNameGraphemes, "a name too long");
        check(!link.name.isEmpty(), "a link without a name");
        // Added after the checks, or each link would count as its own duplicate.
        seen.insert(text);
    }
    return 0;
}
