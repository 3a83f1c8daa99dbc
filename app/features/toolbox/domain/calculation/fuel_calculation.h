#pragma once

#include "features/toolbox/domain/calculation/length_unit.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace velk {

// How fuel economy is expressed. Stored by member name.
enum class FuelConsumption { litersPer100Km, kilometersPerLiter, usMpg, imperialMpg };

inline constexpr std::array<FuelConsumption, 4> allFuelConsumptions{
    FuelConsumption::litersPer100Km, FuelConsumption::kilometersPerLiter, FuelConsumption::usMpg,
    FuelConsumption::imperialMpg};

// "L/100 km", "km/L", "MPG (US)", "MPG (UK)".
QString fuelConsumptionLabel(FuelConsumption unit);
QString fuelConsumptionName(FuelConsumption unit);
std::optional<FuelConsumption> fuelConsumptionFromName(QStringView name);
// The value, expressed in `unit`, as litres per 100 km.
double toLitersPer100Km(FuelConsumption unit, double value);
// The value, expressed in `unit`, expressed in `target`. A 0 in a reciprocal unit gives infinity.
double convertConsumption(FuelConsumption unit, FuelConsumption target, double value);

// The volume unit of the price and of the fuel shown. Stored by member name.
enum class FuelVolume { liter, usGallon, imperialGallon };

inline constexpr std::array<FuelVolume, 3> allFuelVolumes{FuelVolume::liter, FuelVolume::usGallon,
                                                          FuelVolume::imperialGallon};

// "L", "US gal", "imp gal".
QString fuelVolumeSymbol(FuelVolume unit);
double fuelVolumeLitersPerUnit(FuelVolume unit);
QString fuelVolumeName(FuelVolume unit);
std::optional<FuelVolume> fuelVolumeFromName(QStringView name);

// The units of a fuel calculation; the currency (an ISO 4217 code) plays no part in the arithmetic.
struct FuelUnits {
    FuelConsumption consumption = FuelConsumption::litersPer100Km;
    std::optional<QString> currency;
    LengthUnit distance = LengthUnit::kilometer;
    FuelVolume volume = FuelVolume::liter;

    FuelUnits withConsumption(FuelConsumption value) const
    {
        auto u = *this;
        u.consumption = value;
        return u;
    }
    FuelUnits withCurrency(std::optional<QString> value) const
    {
        auto u = *this;
        u.currency = std::move(value);
        return u;
    }
    FuelUnits withDistance(LengthUnit value) const
    {
        auto u = *this;
        u.distance = value;
        return u;
    }
    FuelUnits withVolume(FuelVolume value) const
    {
        auto u = *this;
        u.volume = value;
        return u;
    }

    bool operator==(const FuelUnits&) const = default;
};

// The fuel needed (always in litres) and its cost (price per volume unit times the units needed).
struct FuelEstimate {
    double cost = 0;
    double liters = 0;

    bool operator==(const FuelEstimate&) const = default;
};

// Distance in units.distance, consumption in units.consumption, price per units.volume; none
// when an input is missing or not finite, the distance or price is negative, the consumption is
// not above 0, or the result overflows. A distance of 0 costs nothing.
std::optional<FuelEstimate> calculateFuel(std::optional<double> distance, std::optional<double> consumption,
                                          std::optional<double> price, const FuelUnits& units = {});

} // namespace velk
