/*
 * Converts fuel consumption between units and estimates the litres and cost of a trip. Conversions
 * pass through litres per 100 km, the common form. The estimate takes its own path: it brings the
 * distance to kilometres or miles, whichever the consumption unit is based on, finds the litres,
 * and then prices them in the chosen volume unit. The name functions pair with lookups that search
 * the same names, so a unit's name and its reading stay in step.
 */
#include "features/toolbox/domain/calculation/fuel_calculation.h"

#include <cmath>

namespace velk {

namespace {

constexpr double usGallonLiters = 3.785411784;
constexpr double imperialGallonLiters = 4.54609;

// value in the unit = K ÷ litres per 100 km.
double reciprocalConstant(FuelConsumption unit)
{
    switch (unit) {
    case FuelConsumption::kilometersPerLiter:
        return 100;
    case FuelConsumption::usMpg:
        return 235.2145833333333;
    case FuelConsumption::imperialMpg:
        return 282.48093633182214;
    case FuelConsumption::litersPer100Km:
        break;
    }
    return 1;
}

} // namespace

QString fuelConsumptionLabel(FuelConsumption unit)
{
    switch (unit) {
    case FuelConsumption::litersPer100Km:
        return QStringLiteral("L/100 km");
    case FuelConsumption::kilometersPerLiter:
        return QStringLiteral("km/L");
    case FuelConsumption::usMpg:
        return QStringLiteral("MPG (US)");
    case FuelConsumption::imperialMpg:
        return QStringLiteral("MPG (UK)");
    }
    return {};
}

QString fuelConsumptionName(FuelConsumption unit)
{
    switch (unit) {
    case FuelConsumption::litersPer100Km:
        return QStringLiteral("litersPer100Km");
    case FuelConsumption::kilometersPerLiter:
        return QStringLiteral("kilometersPerLiter");
    case FuelConsumption::usMpg:
        return QStringLiteral("usMpg");
    case FuelConsumption::imperialMpg:
        return QStringLiteral("imperialMpg");
    }
    return {};
}

// The match is exact, including case: "usMpg" is found, "usmpg" is not.
std::optional<FuelConsumption> fuelConsumptionFromName(QStringView name)
{
    for (FuelConsumption unit : allFuelConsumptions) {
        if (name == fuelConsumptionName(unit))
            return unit;
    }
    return std::nullopt;
}

// 20 km/L gives 100 ÷ 20 = 5 L/100 km. The value is not checked, and a 0 in a reciprocal unit
// divides to infinity.
double toLitersPer100Km(FuelConsumption unit, double value)
{
    if (unit == FuelConsumption::litersPer100Km)
        return value;
    return reciprocalConstant(unit) / value;
}

// 10 km/L becomes 10 L/100 km and then 235.2146 ÷ 10, about 23.52 US MPG. An equal unit returns
// early, which spares the value two roundings.
double convertConsumption(FuelConsumption unit, FuelConsumption target, double value)
{
    if (unit == target)
        return value;
    const double litersPer100Km = toLitersPer100Km(unit, value);
    if (target == FuelConsumption::litersPer100Km)
        return litersPer100Km;
    return reciprocalConstant(target) / litersPer100Km;
}

QString fuelVolumeSymbol(FuelVolume unit)
{
    switch (unit) {
    case FuelVolume::liter:
        return QStringLiteral("L");
    case FuelVolume::usGallon:
        return QStringLiteral("US gal");
    case FuelVolume::imperialGallon:
        return QStringLiteral("imp gal");
    }
    return {};
}

// The litre is the base unit, so dividing litres by this factor gives the amount in the unit.
double fuelVolumeLitersPerUnit(FuelVolume unit)
{
    switch (unit) {
    case FuelVolume::liter:
        return 1.0;
    case FuelVolume::usGallon:
        return usGallonLiters;
    case FuelVolume::imperialGallon:
        return imperialGallonLiters;
    }
    return 1.0;
}

QString fuelVolumeName(FuelVolume unit)
{
    switch (unit) {
    case FuelVolume::liter:
        return QStringLiteral("liter");
    case FuelVolume::usGallon:
        return QStringLiteral("usGallon");
    case FuelVolume::imperialGallon:
        return QStringLiteral("imperialGallon");
    }
    return {};
}

std::optional<FuelVolume> fuelVolumeFromName(QStringView name)
{
    for (FuelVolume unit : allFuelVolumes) {
        if (name == fuelVolumeName(unit))
            return unit;
    }
    return std::nullopt;
}

std::optional<FuelEstimate> calculateFuel(std::optional<double> distance, std::optional<double> consumption,
                                          std::optional<double> price, const FuelUnits& units)
{
    // Distance and price may be 0, but consumption must be above 0 because it is a divisor for
    // every unit except litres per 100 km.
    if (!distance || !consumption || !price || !std::isfinite(*distance) || !std::isfinite(*consumption) ||
        !std::isfinite(*price) || *distance < 0 || *consumption <= 0 || *price < 0)
        return std::nullopt;
    // This follows the input check, so a zero distance with an invalid consumption or price still
    // gives none.
    if (*distance == 0)
        return FuelEstimate{0.0, 0.0};

    const double meters = lengthUnitMeters(units.distance);
    double liters = 0;
    switch (units.consumption) {
    case FuelConsumption::litersPer100Km:
    case FuelConsumption::kilometersPerLiter: {
        const double kilometers = *distance * (meters / lengthUnitMeters(LengthUnit::kilometer));
        // 250 km at 6 L/100 km is 2.5 × 6 = 15 litres; 240 km at 16 km/L is also 15.
        liters = units.consumption == FuelConsumption::litersPer100Km ? kilometers / 100 * *consumption
                                                                      : kilometers / *consumption;
        break;
    }
    case FuelConsumption::usMpg:
    case FuelConsumption::imperialMpg: {
        const double miles = *distance * (meters / lengthUnitMeters(LengthUnit::mile));
        // 300 miles at 30 US MPG is 10 gallons, or 37.85411784 litres.
        liters = miles / *consumption *
                 (units.consumption == FuelConsumption::usMpg ? usGallonLiters : imperialGallonLiters);
        break;
    }
    }
    // Finite input can still overflow, as with a huge distance over a tiny consumption.
    if (!std::isfinite(liters))
        return std::nullopt;
    // The price is per chosen volume unit, so the litres are converted first: 37.85411784 litres
    // at 4 per US gallon cost 40.
    const double cost = liters / fuelVolumeLitersPerUnit(units.volume) * *price;
    if (!std::isfinite(cost))
        return std::nullopt;
    return FuelEstimate{cost, liters};
}

} // namespace velk
