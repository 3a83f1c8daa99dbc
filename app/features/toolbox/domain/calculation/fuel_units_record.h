#pragma once

#include "features/toolbox/domain/calculation/fuel_calculation.h"

#include <optional>

namespace velk {

class JsonValue;

// The stored form of units set by hand: {"distance":"km"|"mi","consumption":<member name>,
// "volume":<member name>,"currency":<code or null>}, members in that order.
JsonValue fuelUnitsToJson(const FuelUnits& units);
// Reads the stored form; none unless the three units are there and known (only km and mi count
// as distances). A currency outside the choosable codes reads as none and keeps the units.
std::optional<FuelUnits> fuelUnitsFromJson(const JsonValue& value);

} // namespace velk
