// The level's stored state read from any JSON: it is read or refused with RecordFormatError, what
// was read has a present angle in every record, and it writes back to a state that reads the same.

#include "core/json/json_value.h"
#include "core/json/record_format_error.h"
#include "features/toolbox/domain/level/level_measurement.h"

#include "fuzz/fuzz_support.h"

#include <cmath>

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<JsonValue> value = JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    LevelData level;
    try {
        level = LevelData::fromJson(*value);
    } catch (const RecordFormatError&) {
        return 0;
    }
    for (const LevelRecord& record : level.records) {
        check(record.angles.x || record.angles.y, "a record without any angle was read");
        check(!record.angles.x || std::isfinite(*record.angles.x), "an angle that is not finite was read");
        check(!record.angles.y || std::isfinite(*record.angles.y), "an angle that is not finite was read");
    }
    const std::optional<JsonValue> stored = JsonValue::parse(level.toJson().toCompactString());
    check(stored.has_value(), "the written state is not JSON");
    try {
        check(LevelData::fromJson(*stored) == level, "the written state reads back differently");
    } catch (const RecordFormatError&) {
        velk::fuzz::fail("the written state is refused");
    }
    return 0;
}
