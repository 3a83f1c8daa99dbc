/*
 * Converts fuel units to a JSON object and back, with the reader checking what the writer
 * produced. The distance is stored by its symbol, the consumption and volume by member name, so
 * renaming any of these makes existing records unreadable. The three units stand or fall together,
 * while the currency is optional.
 */
#include "features/toolbox/domain/calculation/fuel_units_record.h"

#include "core/json/json_value.h"
#include "features/toolbox/domain/calculation/fuel_regions.h"

namespace velk {

JsonValue fuelUnitsToJson(const FuelUnits& units)
{
    // An absent currency is written as an explicit null, so the member is present in every record.
    const JsonValue currency = units.currency ? JsonValue(*units.currency) : JsonValue();
    return JsonValue::object({{QStringLiteral("distance"), lengthUnitSymbol(units.distance)},
                              {QStringLiteral("consumption"), fuelConsumptionName(units.consumption)},
                              {QStringLiteral("volume"), fuelVolumeName(units.volume)},
                              {QStringLiteral("currency"), currency}});
}

std::optional<FuelUnits> fuelUnitsFromJson(const JsonValue& stored)
{
    if (!stored.isObject())
        return std::nullopt;
    std::optional<LengthUnit> distance;
    // A known length unit such as "m" is still refused here, and distance then stays empty.
    if (const auto symbol = stored[u"distance"].asString()) {
        // Only the two units the tool offers.
        for (LengthUnit unit : {LengthUnit::kilometer, LengthUnit::mile}) {
            if (lengthUnitSymbol(unit) == *symbol) {
                distance = unit;
                break;
            }
        }
    }
    const auto consumptionName = stored[u"consumption"].asString();
    const auto consumption = consumptionName ? fuelConsumptionFromName(*consumptionName) : std::nullopt;
    const auto volumeName = stored[u"volume"].asString();
    const auto volume = volumeName ? fuelVolumeFromName(*volumeName) : std::nullopt;
    // One missing or unknown unit rejects the whole record, rather than mixing stored units with
    // defaults.
    if (!distance || !consumption || !volume)
        return std::nullopt;
    FuelUnits units;
    units.distance = *distance;
    units.consumption = *consumption;
    units.volume = *volume;
    // A null, non-text or unlisted currency leaves the field empty without failing the read.
    if (const auto currency = stored[u"currency"].asString();
        currency && fuelCurrencyCodes().contains(*currency))
        units.currency = *currency;
    return units;
}

} // namespace velk
