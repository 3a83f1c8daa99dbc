/*
 * Checks the steps that lead from a place or a list of locales to a region, and from a region to
 * its units and currency. Region text is first normalised to a code; the resolver prefers a usable
 * place and falls back to the locales in order. The last test pins the size and the ends of the
 * currency tables.
 */
#include "features/toolbox/domain/calculation/fuel_regions.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

TEST(FuelRegions, CodesAreNormalised)
{
    // Case and outer spaces do not matter, and "uk" becomes GB, the ISO code. AQ is a real ISO
    // code, yet it yields nothing, just like the unassigned ZZ.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {QStringLiteral(" us "), QStringLiteral("US")},
        {QStringLiteral("us"), QStringLiteral("US")},
        {QStringLiteral("uk"), QStringLiteral("GB")},
        {QStringLiteral("UK"), QStringLiteral("GB")},
        {QStringLiteral("ZZ"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("AQ"), std::nullopt},
    };
    // The streamed text names the failing pair, since this loop sets no trace.
    for (const auto& [text, code] : cases)
        EXPECT_EQ(fuelRegionCode(text), code) << text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(FuelRegions, UnitsOfARegion)
{
    struct Case {
        std::optional<QString> region;
        LengthUnit distance;
        FuelConsumption consumption;
        FuelVolume volume;
        std::optional<QString> currency;
    };
    // The three units are independent of each other: GB pairs miles and imperial mpg with litres,
    // and JE follows it down to the currency. Without a region the units are metric and the
    // currency stays empty, not guessed.
    const Case cases[] = {
        {QStringLiteral("US"), LengthUnit::mile, FuelConsumption::usMpg, FuelVolume::usGallon,
         QStringLiteral("USD")},
        {QStringLiteral("GB"), LengthUnit::mile, FuelConsumption::imperialMpg, FuelVolume::liter,
         QStringLiteral("GBP")},
        {QStringLiteral("JE"), LengthUnit::mile, FuelConsumption::imperialMpg, FuelVolume::liter,
         QStringLiteral("GBP")},
        {QStringLiteral("JP"), LengthUnit::kilometer, FuelConsumption::kilometersPerLiter, FuelVolume::liter,
         QStringLiteral("JPY")},
        {QStringLiteral("DE"), LengthUnit::kilometer, FuelConsumption::litersPer100Km, FuelVolume::liter,
         QStringLiteral("EUR")},
        {QStringLiteral("BG"), LengthUnit::kilometer, FuelConsumption::litersPer100Km, FuelVolume::liter,
         QStringLiteral("EUR")},
        {QStringLiteral("CW"), LengthUnit::kilometer, FuelConsumption::litersPer100Km, FuelVolume::liter,
         QStringLiteral("XCG")},
        {std::nullopt, LengthUnit::kilometer, FuelConsumption::litersPer100Km, FuelVolume::liter,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region.value_or(QStringLiteral("<none>")).toStdString());
        const FuelUnits units = fuelUnitsForRegion(c.region);
        EXPECT_EQ(units.distance, c.distance);
        EXPECT_EQ(units.consumption, c.consumption);
        EXPECT_EQ(units.volume, c.volume);
        EXPECT_EQ(units.currency, c.currency);
    }
}

// The longitude is fixed because the cases vary only latitude, code, name and source. The default
// source, manual, is the one the resolver reports as selected.
DashboardLocation fuelPlace(double latitude, std::optional<QString> code, std::optional<QString> country,
                            DashboardLocationSource source = DashboardLocationSource::manual)
{
    DashboardLocation place;
    place.latitude = latitude;
    place.longitude = 2.35;
    place.countryCode = std::move(code);
    place.country = std::move(country);
    place.source = source;
    return place;
}

TEST(FuelRegions, ResolvedFromPlaceThenLocales)
{
    // The parse result is dereferenced unchecked, so this helper may only be given well-formed
    // tags.
    const auto tag = [](const char* text) { return *LocaleTag::parse(QString::fromLatin1(text)); };
    struct Case {
        const char* name;
        std::optional<DashboardLocation> place;
        QList<LocaleTag> locales;
        FuelRegion expected;
    };
    // A place is used whole or not at all: latitude 95 lies outside -90 to 90, so its code and its
    // country name are both dropped and de-DE decides. Antarctica has a valid latitude but no
    // usable region, so the locale decides again. Among locales the first with a region wins, so
    // "de" is passed over for fr-CA, and the retired DD becomes DE. A region taken from a locale
    // has no country name.
    const Case cases[] = {
        {"chosen place",
         fuelPlace(48.85, QStringLiteral("fr"), QStringLiteral("France")),
         {tag("ja-JP")},
         {QStringLiteral("FR"), QStringLiteral("France"), FuelRegionSource::selected}},
        {"located place",
         fuelPlace(48.85, QStringLiteral("FR"), QStringLiteral("France"), DashboardLocationSource::device),
         {},
         {QStringLiteral("FR"), QStringLiteral("France"), FuelRegionSource::device}},
        {"network place",
         fuelPlace(48.85, QStringLiteral("FR"), std::nullopt, DashboardLocationSource::network),
         {},
         {QStringLiteral("FR"), std::nullopt, FuelRegionSource::network}},
        {"invalid latitude",
         fuelPlace(95, QStringLiteral("FR"), QStringLiteral("France")),
         {tag("de-DE")},
         {QStringLiteral("DE"), std::nullopt, FuelRegionSource::system}},
        {"Antarctica",
         fuelPlace(-80, QStringLiteral("AQ"), QStringLiteral("Antarctica")),
         {tag("ja-JP")},
         {QStringLiteral("JP"), std::nullopt, FuelRegionSource::system}},
        {"locale without region skipped",
         std::nullopt,
         {tag("de"), tag("fr-CA")},
         {QStringLiteral("CA"), std::nullopt, FuelRegionSource::system}},
        {"retired region",
         std::nullopt,
         {tag("de-DD")},
         {QStringLiteral("DE"), std::nullopt, FuelRegionSource::system}},
        {"nothing", std::nullopt, {tag("fr")}, {}},
        {"no locales", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole FuelRegion is compared, so a right code with the wrong name or source still
        // fails.
        EXPECT_EQ(resolveFuelRegion(c.place, c.locales), c.expected);
    }
}

TEST(FuelRegions, TheTables)
{
    // The exact counts make an entry added or lost by accident fail; a wanted change to the tables
    // has to update them.
    EXPECT_EQ(fuelCurrencyByRegion().size(), 255);
    EXPECT_FALSE(fuelCurrencyByRegion().contains(QStringLiteral("AQ")));
    // UK is only an alias that normalising turns into GB, so it is not a key of its own.
    EXPECT_FALSE(fuelCurrencyByRegion().contains(QStringLiteral("UK")));
    const QStringList& codes = fuelCurrencyCodes();
    ASSERT_EQ(codes.size(), 153);
    EXPECT_EQ(codes.mid(0, 3), (QStringList{"AED", "AFN", "ALL"}));
    // With 153 codes, mid(150) is the last three, so both ends of the alphabetical list are
    // pinned.
    EXPECT_EQ(codes.mid(150), (QStringList{"ZAR", "ZMW", "ZWG"}));
    // A currency must be listed once, however many regions use it.
    EXPECT_EQ(codes.count(QStringLiteral("LSL")), 1);
    EXPECT_EQ(codes.count(QStringLiteral("XCG")), 1);
}

} // namespace
} // namespace velk::test
