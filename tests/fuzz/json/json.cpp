// The JSON layer: the strict parser over UTF-8 and UTF-16, the writers (a parsed value written
// compact or indented reads back equal), formatJson and formatTokens.

#include "core/json/json_error.h"
#include "core/json/json_scan.h"
#include "core/json/json_value.h"

#include "fuzz/fuzz_support.h"

#include <cmath>
#include <optional>
#include <vector>

using namespace velk;
using velk::fuzz::check;

namespace {

// Whether a real somewhere in the value is infinite: the one thing the writer refuses.
bool holdsNonFinite(const JsonValue& root)
{
    std::vector<const JsonValue*> pending{&root};
    while (!pending.empty()) {
        const JsonValue* value = pending.back();
        pending.pop_back();
        if (value->isReal() && !std::isfinite(*value->asDouble()))
            return true;
        for (const JsonValue& child : value->values())
            pending.push_back(&child);
    }
    return false;
}

void checkWritesBack(const JsonValue& value)
{
    for (bool compact : {true, false}) {
        QString text;
        try {
            text = compact ? value.toCompactString() : value.toIndentedString();
        } catch (const JsonWriteError&) {
            check(holdsNonFinite(value), "the writer refused a value without an infinite number");
            return;
        }
        const std::optional<JsonValue> again = JsonValue::parse(text);
        check(again.has_value(), "written JSON does not parse");
        check(*again == value, "written JSON parses to another value");
    }
}

void checkText(const QString& text)
{
    const std::optional<JsonValue> value = JsonValue::parse(text);
    if (value)
        checkWritesBack(*value);
    for (bool compact : {true, false}) {
        // Laying out the tokens never fails and never changes what valid JSON means.
        const QString laidOut = formatTokens(text, compact);
        if (value) {
            const std::optional<JsonValue> again = JsonValue::parse(laidOut);
            check(again && *again == *value, "formatTokens changed valid JSON");
        }
        try {
            const QString formatted = formatJson(text, compact);
            check(value.has_value(), "formatJson accepted text the parser refuses");
            const std::optional<JsonValue> again = JsonValue::parse(formatted);
            check(again && *again == *value, "formatJson changed the value");
        } catch (const JsonFormatError&) {
            check(!value, "formatJson refused valid JSON");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<JsonValue> fromBytes = JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (fromBytes)
        checkWritesBack(*fromBytes);
    velk::fuzz::forEachText(data, size, checkText);
    return 0;
}
