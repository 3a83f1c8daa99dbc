// The directory's address rule and the cited-source reader, over any text: an accepted address is
// http or https with a host and no user information, and its stored text passes the rule again
// unchanged; a restored source keeps its limits and reads back from its own stored form.

#include "core/json/json_value.h"
#include "core/text/text_measures.h"
#include "features/web_directory/domain/website_source.h"
#include "features/web_directory/domain/website_uri.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void directoryAddressCheckSource(const WebsiteSource& source)
{
    check(source.key().startsWith(WebsiteSource::keyPrefix), "a key without its prefix");
    check(!source.url().hasFragment(), "a source with a fragment");
    check(!source.url().path().isEmpty(), "a source with an empty path");
    check(codePointCount(source.title()) <= WebsiteSource::maxTitleCodePoints, "a title too long");
    check(codePointCount(source.summary()) <= WebsiteSource::maxSummaryCodePoints, "a summary too long");
    check(websiteUri(source.address()).has_value(), "a source address the rule refuses");
    const std::optional<WebsiteSource> again = WebsiteSource::restore(source.toJson());
    // A cut text is not trimmed again, so a second reading may drop white space the cut left.
    check(again.has_value() && again->address() == source.address() &&
              again->title() == trimWhiteSpace(source.title()) &&
              again->summary() == trimWhiteSpace(source.summary()),
          "a source that does not read back");
}

void directoryAddressRead(const QString& text)
{
    if (const std::optional<QUrl> url = websiteUri(text)) {
        check(url->scheme() == u"http" || url->scheme() == u"https", "a scheme other than http or https");
        check(!url->host().isEmpty(), "an address without a host");
        check(url->userInfo().isEmpty(), "an address with user information");
        const QString stored = websiteAddressText(*url);
        const std::optional<QUrl> again = websiteUri(stored);
        check(again.has_value(), "a stored address the rule refuses");
        check(websiteAddressText(*again) == stored, "a stored address that changes when read again");
        const QUrl origin = websiteOrigin(*url);
        check(origin.path().isEmpty() && !origin.hasQuery(), "an origin with a path or query");
    }
    if (const std::optional<WebsiteSource> source = WebsiteSource::restore(text))
        directoryAddressCheckSource(*source);
    if (const std::optional<JsonValue> value = JsonValue::parse(text)) {
        if (const std::optional<WebsiteSource> source = WebsiteSource::restore(*value))
            directoryAddressCheckSource(*source);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, directoryAddressRead);
    return 0;
}
