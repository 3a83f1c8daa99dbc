/*
 * Pins the exact text, numbers and flags that the summary functions give for a temperature, a
 * weather code and the state of the environment. The small functions are checked first, then
 * environmentSummary, which combines their results into a value, a subtitle and a status. One test
 * carries a single state object from step to step, removing or setting one field at a time, so the
 * order of its steps matters. Expected texts are those of the English localization, some written
 * out and some read from it.
 */
#include "features/environment/domain/weather_label.h"
#include "features/toolbox/domain/catalog/overview_summary.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// Coordinates are fixed and present in each place, so a place with neither name nor country still
// counts as set and has something to fall back to.
DashboardEnvironment placeAt(std::optional<QString> name, std::optional<QString> country = std::nullopt)
{
    DashboardLocation location;
    location.latitude = 48.2;
    location.longitude = 16.37;
    location.name = std::move(name);
    location.country = std::move(country);
    return DashboardEnvironment(location);
}

TEST(OverviewSummary, TemperatureKeepsAtMostOneDecimal)
{
    struct Case {
        double celsius;
        const char* text;
    };
    // Rounding comes before formatting: 21.04 becomes 21.0 and drops its zero, -3.26 becomes -3.3,
    // and -0.04 rounds to zero, which must not keep its minus sign.
    const QList<Case> cases{{21.0, "21 °C"}, {21.04, "21 °C"},   {21.3, "21.3 °C"},
                            {-0.04, "0 °C"}, {-3.26, "-3.3 °C"}, {1234.5, "1234.5 °C"}};
    // The degree sign lies outside ASCII, so the expected bytes are decoded as UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(overviewTemperatureText(c.celsius), QString::fromUtf8(c.text)) << c.celsius;
}

TEST(OverviewSummary, WeatherCodesAreRoundedHalfAwayFromZeroAndNamed)
{
    const AppLocalizations english = englishLocalizations();
    EXPECT_EQ(roundedWeatherCode(2.6), 3);
    // The ties tell the rounding rule apart from others: half to even would give 2 for 2.5 and 0
    // for -0.5.
    EXPECT_EQ(roundedWeatherCode(2.5), 3);
    EXPECT_EQ(roundedWeatherCode(-0.5), -1);
    // NaN has no nearest integer, so the result is empty and not some arbitrary code.
    EXPECT_EQ(roundedWeatherCode(std::nan("")), std::nullopt);
    EXPECT_EQ(dashboardWeatherLabel(english, 3), english.modeWeatherCloudy());
    EXPECT_EQ(dashboardWeatherLabel(english, 0), QStringLiteral("Clear"));
    EXPECT_EQ(dashboardWeatherLabel(english, 2), QStringLiteral("Partly cloudy"));
    EXPECT_EQ(dashboardWeatherLabel(english, 82), QStringLiteral("Rain"));
    EXPECT_EQ(dashboardWeatherLabel(english, 86), QStringLiteral("Snow"));
    EXPECT_EQ(dashboardWeatherLabel(english, 99), QStringLiteral("Thunderstorms"));
    // A code without a label gives an empty result, as does a missing code, so callers must be
    // ready for no text at all.
    EXPECT_EQ(dashboardWeatherLabel(english, 4), std::nullopt);
    EXPECT_EQ(dashboardWeatherLabel(english, std::nullopt), std::nullopt);
}

TEST(OverviewSummary, WithoutEnvironmentThePlaceIsTheValue)
{
    const AppLocalizations english = englishLocalizations();
    EnvironmentSummary summary = environmentSummary({}, english);
    EXPECT_EQ(summary.value, QStringLiteral("Location not set"));
    EXPECT_FALSE(summary.numericValue);
    EXPECT_TRUE(summary.subtitle.isEmpty());
    EXPECT_EQ(summary.status, std::nullopt);
    EXPECT_FALSE(summary.statusIsError);

    // While a first place is being found there is no value to keep, so the progress text takes the
    // value's place and the status stays empty; the text would otherwise show twice.
    EnvironmentSummaryState locating;
    locating.locating = true;
    summary = environmentSummary(locating, english);
    EXPECT_EQ(summary.value, english.environmentLocating());
    EXPECT_EQ(summary.status, std::nullopt);
}

TEST(OverviewSummary, HeadlinePlaceWeatherAndStatus)
{
    const AppLocalizations english = englishLocalizations();
    EnvironmentSummaryState state;
    state.environment = placeAt(QStringLiteral("Vienna"), QStringLiteral("Austria"));
    state.environment->temperature = 21.04;
    state.environment->aqi = 40;
    // Metrics are doubles: 2.6 is rounded to code 3, whose label is "Overcast", and joins the
    // place in the subtitle.
    state.environment->metrics.insert(DashboardWeatherMetric::weatherCode, 2.6);
    EnvironmentSummary summary = environmentSummary(state, english);
    EXPECT_EQ(summary.value, QStringLiteral("21 °C"));
    EXPECT_TRUE(summary.numericValue);
    EXPECT_EQ(summary.subtitle, QStringLiteral("Vienna · Overcast"));

    // Air quality only when there is no temperature.
    state.environment->temperature.reset();
    summary = environmentSummary(state, english);
    EXPECT_EQ(summary.value, QStringLiteral("40 US AQI"));

    // No headline: the place is the value and the weather alone the subtitle.
    state.environment->aqi.reset();
    summary = environmentSummary(state, english);
    EXPECT_EQ(summary.value, QStringLiteral("Vienna"));
    EXPECT_FALSE(summary.numericValue);
    EXPECT_EQ(summary.subtitle, QStringLiteral("Overcast"));

    // Re-locating keeps the place and says so.
    state.locating = true;
    summary = environmentSummary(state, english);
    EXPECT_EQ(summary.value, QStringLiteral("Vienna"));
    EXPECT_EQ(summary.status, english.environmentLocating());
    EXPECT_FALSE(summary.statusIsError);

    // A failure marks the status as an error, whichever text it shows.
    state.environmentUnavailable = true;
    summary = environmentSummary(state, english);
    EXPECT_EQ(summary.status, english.environmentLocating());
    EXPECT_TRUE(summary.statusIsError);
    // Both failure flags may be set together with locating. The progress text wins over them, then
    // the location error wins over the unavailable environment, which is still set in the last
    // step.
    state.locating = false;
    summary = environmentSummary(state, english);
    EXPECT_EQ(summary.status, english.environmentUnavailable());
    state.locationUnavailable = true;
    summary = environmentSummary(state, english);
    EXPECT_EQ(summary.status, english.environmentLocationError());
}

TEST(OverviewSummary, PlaceFallsBackToCountryThenCoordinates)
{
    const AppLocalizations english = englishLocalizations();
    EnvironmentSummaryState state;
    state.environment = placeAt(std::nullopt, QStringLiteral("Austria"));
    EXPECT_EQ(environmentSummary(state, english).value, QStringLiteral("Austria"));
    // With name and country both missing, a fixed word stands for the place; the numbers
    // themselves are not shown.
    state.environment = placeAt(std::nullopt);
    EXPECT_EQ(environmentSummary(state, english).value, QStringLiteral("Coordinates"));
}

} // namespace
} // namespace velk
