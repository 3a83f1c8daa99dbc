/*
 * Builds panel states by hand and compares the finished texts with the exact strings a user should
 * read. A place from placeAt goes into a DashboardEnvironment, that goes into an
 * EnvironmentPanelState, and textsOf turns the state into texts under a fixed language, locale and
 * time zone, so results do not depend on the machine. Several tests reuse one state and change it
 * step by step, so settings from an earlier step still hold in later ones. A changed environment
 * is assigned to the state again before the texts are asked for.
 */
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/domain/environment_panel_texts.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace velk::test {
namespace {

// Name and country are absent by default, which is not the same as being empty. Fields not set
// here, such as elevation, keep their defaults until a test fills them in.
DashboardLocation placeAt(double latitude, double longitude, DashboardLocationSource source,
                          std::optional<QString> name = std::nullopt,
                          std::optional<QString> country = std::nullopt)
{
    DashboardLocation place;
    place.latitude = latitude;
    place.longitude = longitude;
    place.source = source;
    place.name = std::move(name);
    place.country = std::move(country);
    return place;
}

// The US locale decides digit grouping and date order, and UTC lets an instant written as 09:05Z
// appear as 09:05 in the expected text.
EnvironmentPanelTexts textsOf(const EnvironmentPanelState& state)
{
    return environmentPanelTexts(englishLocalizations(), QLocale(QLocale::English, QLocale::UnitedStates),
                                 state, true, QTimeZone::utc());
}

// Returns the value of the first tile of that kind. A missing tile gives "(none)", so it cannot be
// mistaken for a tile that is present and shows a dash.
QString tileValue(const EnvironmentPanelTexts& texts, EnvironmentTileKind kind)
{
    for (const EnvironmentTile& tile : texts.tiles) {
        if (tile.kind == kind)
            return tile.value;
    }
    return u"(none)"_qs;
}

TEST(EnvironmentPanelTexts, WritesTemperaturesCoordinatesAndRoundedValues)
{
    // Exact texts: these are what the user reads, digits and signs included.
    struct Case {
        double celsius;
        const char16_t* text;
    };
    // One decimal is kept even for whole numbers: 7 gives 7.0, 36.66 rounds up to 36.7 and 18.44
    // rounds down to 18.4. The minus sign is the plain hyphen.
    for (const Case c :
         {Case{7, u"7.0 °C"}, Case{36.66, u"36.7 °C"}, Case{-3, u"-3.0 °C"}, Case{18.44, u"18.4 °C"}})
        EXPECT_EQ(environmentTemperatureText(c.celsius), QString::fromUtf16(c.text)) << c.celsius;
    // Coordinates take three decimals and keep trailing zeros: -0.12776 becomes -0.128 and
    // 31.23046 becomes 31.230.
    EXPECT_EQ(environmentCoordinatesText(51.50735, -0.12776), u"51.507° -0.128°"_qs);
    EXPECT_EQ(environmentCoordinatesText(31.23046, 121.4737), u"31.230° 121.474°"_qs);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The value is rounded to a whole number and grouped by the locale passed in, so 1234.4 reads
    // 1,234 in US English and 1.234 in German. The unit brings its own leading space.
    EXPECT_EQ(environmentRoundedValue(english, 64.4, u" %"_qs), u"64 %"_qs);
    EXPECT_EQ(environmentRoundedValue(english, 1234.4, u" m"_qs), u"1,234 m"_qs);
    EXPECT_EQ(environmentRoundedValue(QLocale(QLocale::German, QLocale::Germany), 1234.4, u" m"_qs),
              u"1.234 m"_qs);
}

TEST(EnvironmentPanelTexts, NamesTheWeatherFromTheRoundedCode)
{
    const AppLocalizations l10n = englishLocalizations();
    struct Case {
        std::optional<qint64> code;
        std::optional<QString> label;
    };
    // A code inside a gap (4, 50) or past the end (100) has no label and does not borrow one from
    // its neighbour. An absent code gives an absent label.
    for (const Case& c : {Case{2, u"Partly cloudy"_qs}, Case{45, u"Fog"_qs}, Case{77, u"Snow"_qs},
                          Case{99, u"Thunderstorms"_qs}, Case{4, std::nullopt}, Case{50, std::nullopt},
                          Case{100, std::nullopt}, Case{std::nullopt, std::nullopt}})
        EXPECT_EQ(dashboardWeatherLabel(l10n, c.code), c.label);

    DashboardEnvironment environment(placeAt(48.85, 2.29, DashboardLocationSource::manual, u"Paris"_qs));
    environment.temperature = 7;
    // Metrics hold fractions while the label lookup takes whole codes, so the code is converted on
    // the way: 80.6 still has to read as Rain.
    environment.metrics.insert(DashboardWeatherMetric::weatherCode, 80.6);
    EnvironmentPanelState state;
    state.environment = environment;
    const EnvironmentPanelTexts withCode = textsOf(state);
    EXPECT_EQ(withCode.weatherCaption, u"Temperature · Rain"_qs);
    EXPECT_EQ(withCode.temperature, u"7.0 °C"_qs);

    // Without a weather code the caption loses the separator along with the word.
    environment.metrics.clear();
    state.environment = environment;
    EXPECT_EQ(textsOf(state).weatherCaption, u"Temperature"_qs);

    // Without a temperature the weather word stands alone and a temperature tile leads with "—".
    environment.temperature.reset();
    // Zero is a real code, read as Clear, so it must not be taken for a missing one.
    environment.metrics.insert(DashboardWeatherMetric::weatherCode, 0);
    state.environment = environment;
    const EnvironmentPanelTexts noTemperature = textsOf(state);
    EXPECT_FALSE(noTemperature.weatherCaption);
    EXPECT_FALSE(noTemperature.temperature);
    EXPECT_EQ(noTemperature.weatherOnly, u"Clear"_qs);
    // Stops the test here if the list is empty, because first() needs at least one element.
    ASSERT_FALSE(noTemperature.tiles.isEmpty());
    EXPECT_EQ(noTemperature.tiles.first().kind, EnvironmentTileKind::temperature);
    EXPECT_EQ(noTemperature.tiles.first().value, u"—"_qs);
    // When the temperature is known it has its own text, so it does not lead the tiles as well.
    EXPECT_NE(withCode.tiles.first().kind, EnvironmentTileKind::temperature);
}

TEST(EnvironmentPanelTexts, FillsTheTilesInOrder)
{
    DashboardLocation place =
        placeAt(51.50735, -0.12776, DashboardLocationSource::network, u"London"_qs, u"United Kingdom"_qs);
    place.elevation = 1234.4;
    DashboardEnvironment environment(place);
    // A known temperature keeps the temperature tile out of the list expected below.
    environment.temperature = 12;
    environment.humidity = 64.4;
    environment.aqi = 42;
    EnvironmentPanelState state;
    state.environment = environment;
    const EnvironmentPanelTexts texts = textsOf(state);
    // Comparing the whole list of kinds catches a wrong order as well as an extra or missing tile.
    QList<EnvironmentTileKind> kinds;
    for (const EnvironmentTile& tile : texts.tiles)
        kinds.append(tile.kind);
    EXPECT_EQ(kinds,
              (QList<EnvironmentTileKind>{EnvironmentTileKind::humidity, EnvironmentTileKind::airQuality,
                                          EnvironmentTileKind::country, EnvironmentTileKind::coordinates,
                                          EnvironmentTileKind::elevation}));
    EXPECT_EQ(tileValue(texts, EnvironmentTileKind::humidity), u"64 %"_qs);
    EXPECT_EQ(tileValue(texts, EnvironmentTileKind::airQuality), u"42 US AQI"_qs);
    EXPECT_EQ(tileValue(texts, EnvironmentTileKind::country), u"United Kingdom"_qs);
    EXPECT_EQ(tileValue(texts, EnvironmentTileKind::coordinates), u"51.507° -0.128°"_qs);
    EXPECT_EQ(tileValue(texts, EnvironmentTileKind::elevation), u"1,234 m"_qs);
    EXPECT_TRUE(texts.showCredits);
    EXPECT_TRUE(texts.creditsAirQuality);

    // Missing readings show a dash, not a zero.
    DashboardEnvironment bare(placeAt(0, 0, DashboardLocationSource::manual));
    // This place has coordinates and nothing else. The coordinates tile is left out of the dash
    // check because 0, 0 is a real position. With no readings there is also nothing to credit.
    state.environment = bare;
    const EnvironmentPanelTexts empty = textsOf(state);
    for (EnvironmentTileKind kind : {EnvironmentTileKind::humidity, EnvironmentTileKind::airQuality,
                                     EnvironmentTileKind::country, EnvironmentTileKind::elevation})
        EXPECT_EQ(tileValue(empty, kind), u"—"_qs);
    EXPECT_FALSE(empty.showCredits);
}

TEST(EnvironmentPanelTexts, SaysWhereThePlaceCameFrom)
{
    struct Case {
        DashboardLocationSource source;
        std::optional<QString> name;
        std::optional<QString> country;
        bool following;
        std::optional<QString> place;
        std::optional<QString> sourceLine;
    };
    // Only a device place reads "Near X". A manual place is called last saved while the panel
    // follows the device, and has no source line otherwise. The country stands in for a missing
    // name, and with neither there is no place text.
    const Case cases[] = {
        {DashboardLocationSource::device, u"X"_qs, std::nullopt, true, u"Near X"_qs, u"Device location"_qs},
        {DashboardLocationSource::network, u"X"_qs, std::nullopt, true, u"X"_qs,
         u"Approximate network location"_qs},
        {DashboardLocationSource::manual, std::nullopt, u"France"_qs, true, u"France"_qs,
         u"Last saved location"_qs},
        {DashboardLocationSource::manual, u"X"_qs, std::nullopt, false, u"X"_qs, std::nullopt},
        {DashboardLocationSource::manual, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EnvironmentPanelState state;
        state.environment = DashboardEnvironment(placeAt(1, 2, c.source, c.name, c.country));
        state.followsDeviceLocation = c.following;
        const EnvironmentPanelTexts texts = textsOf(state);
        EXPECT_EQ(texts.place, c.place);
        EXPECT_EQ(texts.source, c.sourceLine);
    }
}

TEST(EnvironmentPanelTexts, ShowsStatusAndButtonsByState)
{
    // This one state runs through the whole test: loaded stays true until the last step, and
    // followsDeviceLocation stays true once it is set.
    EnvironmentPanelState state;
    state.loaded = true;
    EnvironmentPanelTexts none = textsOf(state);
    EXPECT_EQ(none.status, u"Location not set"_qs);
    EXPECT_TRUE(none.showSetLocation);
    EXPECT_TRUE(none.locationEnabled);
    EXPECT_FALSE(none.showUpdate);
    EXPECT_FALSE(none.showLocationIcon);
    EXPECT_TRUE(none.tiles.isEmpty());

    // While a search runs the update button stays visible but cannot be pressed.
    state.followsDeviceLocation = true;
    state.locating = true;
    const EnvironmentPanelTexts locating = textsOf(state);
    EXPECT_EQ(locating.status, u"Finding your current location…"_qs);
    EXPECT_TRUE(locating.showUpdate);
    EXPECT_FALSE(locating.updateEnabled);
    EXPECT_TRUE(locating.busy);

    state.followsDeviceLocation = true;
    // Following the device with no place and no search running gives no status at all, not
    // "Location not set".
    state.locating = false;
    EXPECT_FALSE(textsOf(state).status);

    DashboardEnvironment environment(placeAt(1, 2, DashboardLocationSource::manual, u"X"_qs));
    environment.temperature = 20;
    // The parsed instant is in UTC, as is the zone used by textsOf, so the status shows 09:05
    // unshifted, after the date in US short form.
    environment.updatedAt = Instant::parse(u"2026-03-02T09:05:00.000Z").value();
    state.environment = environment;
    // Unloaded state disables both buttons, yet the status and the location icon still come from
    // the environment.
    state.loaded = false;
    const EnvironmentPanelTexts updated = textsOf(state);
    EXPECT_EQ(updated.status, u"Last updated 3/2/26 09:05"_qs);
    EXPECT_TRUE(updated.showLocationIcon);
    EXPECT_FALSE(updated.locationEnabled);
    EXPECT_FALSE(updated.updateEnabled);
    EXPECT_FALSE(updated.showSetLocation);
}

TEST(EnvironmentPanelTexts, CreditsPointIntoTheWeatherSite)
{
    // path() leaves out the host, so these lines compare the page within the site.
    EXPECT_EQ(weatherLicenceAddress().path(), u"/en/license"_qs);
    EXPECT_EQ(airQualityDocsAddress().path(), u"/en/docs/air-quality-api"_qs);
    EXPECT_EQ(weatherLicenceAddress().scheme(), u"https"_qs);
}

} // namespace
} // namespace velk::test
