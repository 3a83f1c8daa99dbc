#pragma once

#include <QString>
#include <QStringView>

#include "core/system/enum_table.h"

#include <array>
#include <optional>

namespace velk {

// The nine length units of the toolbox (converter, fuel distances, assistant arguments),
// in declaration order. Stored and exchanged by member name; users and the assistant write
// the symbol.
enum class LengthUnit { millimeter, centimeter, meter, kilometer, inch, foot, yard, mile, nauticalMile };

inline constexpr std::array<LengthUnit, 9> allLengthUnits{
    LengthUnit::millimeter, LengthUnit::centimeter, LengthUnit::meter,
    LengthUnit::kilometer,  LengthUnit::inch,       LengthUnit::foot,
    LengthUnit::yard,       LengthUnit::mile,       LengthUnit::nauticalMile};
static_assert(listsEveryMemberInOrder(allLengthUnits, LengthUnit::nauticalMile));

// "mm", "cm", "m", "km", "in", "ft", "yd", "mi", "nmi".
QString lengthUnitSymbol(LengthUnit unit);
// The length of one unit in metres.
double lengthUnitMeters(LengthUnit unit);
// The member name ("nauticalMile").
QString lengthUnitName(LengthUnit unit);

// The first unit whose symbol equals the text exactly (case matters: "KM" is no unit).
std::optional<LengthUnit> lengthUnitFromSymbol(std::optional<QStringView> symbol);
// The unit with that member name, exactly.
std::optional<LengthUnit> lengthUnitFromName(QStringView name);

// value × (from.meters ÷ to.meters), the quotient of the two factors formed first.
double convertLength(double value, LengthUnit from, LengthUnit to);

} // namespace velk
