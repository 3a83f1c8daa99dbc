// The fuel units stored by hand, read from any JSON: a choice is read or dropped, never thrown
// over, and what was read writes back to a text that reads the same.

#include "core/json/json_value.h"
#include "features/toolbox/domain/calculation/fuel_regions.h"
#include "features/toolbox/domain/calculation/fuel_units_record.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<JsonValue> value = JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size));
    if (!value)
        return 0;
    const std::optional<FuelUnits> units = fuelUnitsFromJson(*value);
    if (!units)
        return 0;
    check(!units->currency || fuelCurrencyCodes().contains(*units->currency),
          "a currency outside the list was kept");
    check(units->distance == LengthUnit::kilometer || units->distance == LengthUnit::mile,
          "a distance unit the tool does not offer was read");
    const std::optional<JsonValue> stored = JsonValue::parse(fuelUnitsToJson(*units).toCompactString());
    check(stored.has_value(), "the written units are not JSON");
    check(fuelUnitsFromJson(*stored) == units, "the written units read back differently");
    return 0;
}
