// libFuzzer target for web-search replies. Any bytes read as JSON give a Responses-API answer whose
// sources are once per address, within their limits, and read back from their stored form; a
// chat object's citations keep the same rules.
#include "features/ai/domain/web_search_response.h"
#include "fuzz/fuzz_support.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void checkSources(const QList<velk::WebsiteSource>& sources)
{
    QSet<QString> seen;
    for (const velk::WebsiteSource& source : sources) {
        velk::fuzz::check(!seen.contains(source.address()), "sources are once per address");
        seen.insert(source.address());
        velk::fuzz::check(source.address().size() <= velk::WebsiteSource::maxAddressUnits,
                          "addresses keep their limit");
        const auto back = velk::WebsiteSource::restore(source.toJson());
        velk::fuzz::check(back.has_value() && back->address() == source.address(), "a source reads back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto reply = velk::JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!reply)
        return 0;
    const velk::WebSearchResponse answer = velk::WebSearchResponse::fromResponsesApi(*reply);
    checkSources(answer.sources);
    const velk::JsonValue& choice = (*reply)["choices"].at(0);
    checkSources(velk::WebSearchResponse::chatSources(*reply, choice["message"]));
    return 0;
}
