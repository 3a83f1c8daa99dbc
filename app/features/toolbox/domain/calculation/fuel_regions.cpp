/*
 * Maps a region to its currency and customary fuel units, and decides which region to follow. One
 * lazily built table is the base: it defines which region codes are known, and the list of
 * currencies is derived from it. Free text passes through fuelRegionCode() before it is used as a
 * key, so the later steps work with codes that are in the table. A resolved region's code can then
 * be handed to fuelUnitsForRegion().
 */
#include "features/toolbox/domain/calculation/fuel_regions.h"

#include <QSet>

#include <algorithm>

namespace velk {

const QMap<QString, QString>& fuelCurrencyByRegion()
{
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> map;
// Each row of the included data file is a call of this macro, so the definition must come before
// the include, and it is undefined again right after. If a region occurred twice, the later row
// would win.
#define VELK_FUEL_CURRENCY(region, currency) map.insert(QStringLiteral(region), QStringLiteral(currency));
#include "features/toolbox/domain/calculation/fuel_currency_data.inc"
#undef VELK_FUEL_CURRENCY
        return map;
    }();
    return table;
}

const QStringList& fuelCurrencyCodes()
{
    static const QStringList codes = [] {
        // Many regions share a currency, so a set drops the repeats. It has no dependable order,
        // which is why the list is sorted afterwards.
        QSet<QString> distinct;
        for (const QString& currency : fuelCurrencyByRegion())
            distinct.insert(currency);
        // Lesotho's loti is in use although the region table gives Lesotho the rand.
        distinct.insert(QStringLiteral("LSL"));
        QStringList list(distinct.begin(), distinct.end());
        std::sort(list.begin(), list.end());
        return list;
    }();
    return codes;
}

std::optional<QString> fuelRegionCode(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString code = text->trimmed().toUpper();
    // The alias is checked after trimming and upper-casing, so " uk " also becomes "GB".
    if (code == QLatin1String("UK"))
        code = QStringLiteral("GB");
    if (!fuelCurrencyByRegion().contains(code))
        return std::nullopt;
    return code;
}

FuelUnits fuelUnitsForRegion(const std::optional<QString>& text)
{
    const std::optional<QString> code = fuelRegionCode(text);
    // An unknown or absent region becomes an empty string here, which matches none of the
    // comparisons and so ends in kilometres, litres per 100 km and litres.
    const QString c = code.value_or(QString());
    const bool british = c == QLatin1String("GB") || c == QLatin1String("GG") || c == QLatin1String("IM") ||
                         c == QLatin1String("JE");
    const bool american = c == QLatin1String("US");
    FuelUnits units;
    units.distance = american || british ? LengthUnit::mile : LengthUnit::kilometer;
    if (american)
        units.consumption = FuelConsumption::usMpg;
    else if (british)
        units.consumption = FuelConsumption::imperialMpg;
    else if (c == QLatin1String("BR") || c == QLatin1String("JP") || c == QLatin1String("MX"))
        units.consumption = FuelConsumption::kilometersPerLiter;
    else
        units.consumption = FuelConsumption::litersPer100Km;
    // British regions combine miles and imperial MPG with fuel priced by the litre, so "GB" gives
    // mile, imperialMpg and liter; the gallon is for the US alone.
    units.volume = american ? FuelVolume::usGallon : FuelVolume::liter;
    // The lookup finds an entry, because a code returned by fuelRegionCode() is a key of the
    // table.
    if (code)
        units.currency = fuelCurrencyByRegion().value(*code);
    return units;
}

FuelRegion resolveFuelRegion(const std::optional<DashboardLocation>& location,
                             const QList<LocaleTag>& locales)
{
    // A valid place whose country code is absent or not in the table does not end the search; the
    // device locales are tried next.
    if (location && location->valid()) {
        if (const std::optional<QString> code = fuelRegionCode(location->countryCode)) {
            FuelRegionSource source = FuelRegionSource::selected;
            switch (location->source) {
            case DashboardLocationSource::manual:
                source = FuelRegionSource::selected;
                break;
            case DashboardLocationSource::device:
                source = FuelRegionSource::device;
                break;
            case DashboardLocationSource::network:
                source = FuelRegionSource::network;
                break;
            }
            return FuelRegion{code, location->country, source};
        }
    }
    // List order is preference order: the first locale with a known region wins, and those without
    // a region are passed over. No country name is given, as a locale supplies just the code.
    for (const LocaleTag& locale : locales) {
        // LocaleTag already reads retired regions (DD, ZR...) as their successors.
        if (locale.region().isEmpty())
            continue;
        if (const std::optional<QString> code = fuelRegionCode(locale.region()))
            return FuelRegion{code, std::nullopt, FuelRegionSource::system};
    }
    return FuelRegion{};
}

} // namespace velk
