#pragma once

#include "core/localization/locale_tag.h"
#include "features/environment/domain/dashboard_location.h"
#include "features/toolbox/domain/calculation/fuel_calculation.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velk {

// Where the fuel tool's region came from.
enum class FuelRegionSource { device, network, selected, system, unavailable };

// The region whose units and currency the fuel tool follows.
struct FuelRegion {
    // Two capital letters, always a key of fuelCurrencyByRegion.
    std::optional<QString> code;
    // The place's country name as the location service gave it; none for system and unavailable.
    std::optional<QString> country;
    FuelRegionSource source = FuelRegionSource::unavailable;

    bool operator==(const FuelRegion&) const = default;
};

// Region code to ISO 4217 currency: 255 regions, AQ not among them.
const QMap<QString, QString>& fuelCurrencyByRegion();
// The currencies the user may choose: every currency of the table plus LSL, sorted (153 codes).
const QStringList& fuelCurrencyCodes();

// The text trimmed and upper-cased, "UK" read as "GB"; none unless the result is in the table.
std::optional<QString> fuelRegionCode(const std::optional<QString>& text);
// The units people in the region use; kilometres, litres per 100 km, litres and no currency for
// none and for regions without rules of their own.
FuelUnits fuelUnitsForRegion(const std::optional<QString>& text);
// The region of a valid place with a known country code, else of the first device locale whose
// region is in the table (retired region codes read as their successors), else none.
FuelRegion resolveFuelRegion(const std::optional<DashboardLocation>& location,
                             const QList<LocaleTag>& locales);

} // namespace velk
