/*
 * Answers questions about length units from one constant table that holds symbol, metres and name.
 * Going from unit to data is a direct index by enum value; going from text to unit is a scan in
 * declaration order. Conversion passes through metres.
 */
#include "features/toolbox/domain/calculation/length_unit.h"

#include <iterator>

namespace velk {

namespace {

struct UnitRow {
    const char16_t* symbol;
    double meters;
    const char16_t* name;
};

constexpr UnitRow rows[] = {
    {u"mm", 0.001, u"millimeter"}, {u"cm", 0.01, u"centimeter"}, {u"m", 1.0, u"meter"},
    {u"km", 1000.0, u"kilometer"}, {u"in", 0.0254, u"inch"},     {u"ft", 0.3048, u"foot"},
    {u"yd", 0.9144, u"yard"},      {u"mi", 1609.344, u"mile"},   {u"nmi", 1852.0, u"nauticalMile"},
};
// This checks the number of rows, not their order. Swapping two rows would still compile and give
// units each other's factors, so a new row must go at its member's position.
static_assert(std::size(rows) == allLengthUnits.size(), "one row per length unit, in member order");

const UnitRow& row(LengthUnit unit)
{
    return rows[static_cast<int>(unit)];
}

} // namespace

QString lengthUnitSymbol(LengthUnit unit)
{
    return QString::fromUtf16(row(unit).symbol);
}

double lengthUnitMeters(LengthUnit unit)
{
    return row(unit).meters;
}

QString lengthUnitName(LengthUnit unit)
{
    return QString::fromUtf16(row(unit).name);
}

std::optional<LengthUnit> lengthUnitFromSymbol(std::optional<QStringView> symbol)
{
    if (!symbol)
        return std::nullopt;
    // The comparison is exact, without trimming or case folding.
    for (LengthUnit unit : allLengthUnits) {
        if (*symbol == QStringView(row(unit).symbol))
            return unit;
    }
    return std::nullopt;
}

std::optional<LengthUnit> lengthUnitFromName(QStringView name)
{
    for (LengthUnit unit : allLengthUnits) {
        if (name == QStringView(row(unit).name))
            return unit;
    }
    return std::nullopt;
}

double convertLength(double value, LengthUnit from, LengthUnit to)
{
    // Forming the quotient first makes it exactly 1 for equal units, so the value comes back
    // unchanged. 5 miles to kilometres is 5 × (1609.344 ÷ 1000) = 8.04672.
    return value * (lengthUnitMeters(from) / lengthUnitMeters(to));
}

} // namespace velk
