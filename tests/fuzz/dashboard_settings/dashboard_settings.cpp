// The toolbox's stored record read from any JSON: it is read or refused with RecordFormatError,
// and what was read writes back to a record that reads the same.

#include "features/toolbox/domain/dashboard_settings.h"
#include "core/json/json_value.h"
#include "core/json/record_format_error.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<JsonValue> value = JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    DashboardSettings settings;
    try {
        settings = DashboardSettings::fromJson(*value);
    } catch (const RecordFormatError&) {
        return 0;
    }
    const JsonValue written = settings.toJson();
    const std::optional<JsonValue> stored = JsonValue::parse(written.toCompactString());
    check(stored.has_value(), "the written record is not JSON");
    try {
        check(DashboardSettings::fromJson(*stored) == settings, "the written record reads back differently");
    } catch (const RecordFormatError&) {
        velk::fuzz::fail("the written record is refused");
    }
    return 0;
}
