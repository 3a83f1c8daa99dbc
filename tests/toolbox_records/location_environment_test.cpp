/*
 * Covers the stored form of a location and of the weather environment built around it, including
 * the forecast. Both are written with toJson in a fixed key order and read with fromJson, which
 * throws on a missing coordinate or a wrong type in the plain fields. Air quality numbers,
 * metrics, times and forecasts are treated more leniently and left out when unusable. Reading does
 * not check the range of coordinates; that is a separate question put to the location. Two further
 * operations merge a forecast reply into a location and move an environment to another place.
 */
#include "core/json/record_format_error.h"
#include "features/environment/domain/dashboard_environment.h"
#include "features/environment/domain/dashboard_location.h"

#include "record_test_support.h"

#include <cmath>
#include <limits>

namespace velk {
namespace {

using test::compact;
using test::json;

TEST(DashboardLocationTest, ValidWithinInclusiveBounds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double latitude, longitude;
        bool valid;
    };
    // The limits themselves are valid, 90 and 180 in either sign, and the smallest step beyond is
    // not. Infinity and not-a-number are refused too, which needs care because comparisons with
    // the latter are false.
    const Case cases[] = {
        {90, 180, true},          {-90, -180, true}, {90.000001, 0, false}, {0, -180.000001, false},
        {std::nan(""), 0, false}, {0, inf, false},   {-inf, 0, false},      {51.5, -0.12, true},
    };
    for (const Case& c : cases) {
        DashboardLocation location;
        location.latitude = c.latitude;
        location.longitude = c.longitude;
        EXPECT_EQ(location.valid(), c.valid) << c.latitude << ", " << c.longitude;
    }
}

// Absent fields are written in two ways, and the exact text pins which field uses which.
TEST(DashboardLocationTest, WritesKeysInOrderWithNullsForAbsentFields)
{
    DashboardLocation sparse;
    sparse.latitude = 1;
    sparse.longitude = 2;
    // Name, country, country code, zone and elevation appear as null, while region, accuracy and
    // the time of the fix get no key at all. Coordinates are written as 1.0 even when whole.
    EXPECT_EQ(
        compact(sparse.toJson()),
        R"({"latitude":1.0,"longitude":2.0,"name":null,"country":null,"country_code":null,"timezone":null,)"
        R"("elevation":null,"source":"manual"})");

    DashboardLocation full;
    full.latitude = 48.8566;
    full.longitude = 2.3522;
    full.name = u"Paris"_qs;
    full.region = u"Île-de-France"_qs;
    full.country = u"France"_qs;
    full.countryCode = u"FR"_qs;
    full.timezone = u"Europe/Paris"_qs;
    full.elevation = 35;
    full.accuracy = 12.5;
    full.locatedAt = test::instant("2026-03-02T08:00:00.000Z");
    full.source = DashboardLocationSource::device;
    // The three keys missing above now appear, each at its fixed place between the others.
    EXPECT_EQ(
        compact(full.toJson()),
        R"({"latitude":48.8566,"longitude":2.3522,"name":"Paris","region":"Île-de-France","country":"France",)"
        R"("country_code":"FR","timezone":"Europe/Paris","elevation":35.0,"accuracy":12.5,)"
        R"("locatedAt":"2026-03-02T08:00:00.000Z","source":"device"})");
    EXPECT_EQ(DashboardLocation::fromJson(full.toJson()), full);
}

TEST(DashboardLocationTest, ReadsLenientlyWhereAllowed)
{
    // The two coordinates are all a location needs; the source then counts as manual.
    const DashboardLocation bare = DashboardLocation::fromJson(json(R"({"latitude":1,"longitude":2})"));
    EXPECT_EQ(bare.latitude, 1.0);
    EXPECT_EQ(bare.longitude, 2.0);
    EXPECT_FALSE(bare.name || bare.region || bare.country || bare.countryCode || bare.timezone ||
                 bare.elevation || bare.accuracy || bare.locatedAt);
    EXPECT_EQ(bare.source, DashboardLocationSource::manual);

    // An unknown source does not fail the read but is taken as manual.
    EXPECT_EQ(
        DashboardLocation::fromJson(json(R"({"latitude":1,"longitude":2,"source":"satellite"})")).source,
        DashboardLocationSource::manual);
    EXPECT_EQ(DashboardLocation::fromJson(json(R"({"latitude":1,"longitude":2,"source":"network"})")).source,
              DashboardLocationSource::network);
    // A region can also arrive under the key admin1. It is used when there is no region key, and
    // the next check shows that region wins when both are given.
    EXPECT_EQ(DashboardLocation::fromJson(json(R"({"latitude":1,"longitude":2,"admin1":"Bavaria"})")).region,
              u"Bavaria"_qs);
    EXPECT_EQ(DashboardLocation::fromJson(
                  json(R"({"latitude":1,"longitude":2,"region":"Berlin","admin1":"Bavaria"})"))
                  .region,
              u"Berlin"_qs);
    // An unreadable time is dropped, unlike a wrong type in the fields tested below.
    EXPECT_FALSE(DashboardLocation::fromJson(json(R"({"latitude":1,"longitude":2,"locatedAt":"yesterday"})"))
                     .locatedAt.has_value());
    // Read without complaint; `valid` is the consumers' test.
    EXPECT_FALSE(DashboardLocation::fromJson(json(R"({"latitude":95,"longitude":2})")).valid());
}

TEST(DashboardLocationTest, WrongTypesFailTheRead)
{
    // Coordinates must be present and be numbers, so the quoted 1 is not converted. Optional
    // fields may be missing or null but not of another type, and that holds for admin1 too.
    for (const char* text : {
             R"({"longitude":2})",
             R"({"latitude":"1","longitude":2})",
             R"({"latitude":1,"longitude":null})",
             R"({"latitude":1,"longitude":2,"name":7})",
             R"({"latitude":1,"longitude":2,"country_code":false})",
             R"({"latitude":1,"longitude":2,"elevation":"high"})",
             R"({"latitude":1,"longitude":2,"admin1":3})",
             R"([1,2])",
         }) {
        EXPECT_THROW(DashboardLocation::fromJson(json(text)), RecordFormatError) << text;
    }
}

// The zone and the elevation follow different rules: the reply's zone replaces the stored one, but
// its elevation just fills a gap.
TEST(DashboardLocationTest, WithForecastCarriesZoneAndMissingElevation)
{
    DashboardLocation located;
    located.latitude = 1;
    located.longitude = 2;
    located.timezone = u"Europe/Paris"_qs;
    located.elevation = 35;
    const JsonValue reply = json(R"({"timezone":"Europe/Berlin","elevation":120})");

    // The zone changes to Berlin, while the known elevation of 35 stands against the 120 of the
    // reply.
    const DashboardLocation both = located.withForecast(&reply);
    EXPECT_EQ(both.timezone, u"Europe/Berlin"_qs);
    EXPECT_EQ(both.elevation, 35.0);

    DashboardLocation bare = located;
    bare.elevation.reset();
    EXPECT_EQ(bare.withForecast(&reply).elevation, 120.0);
    // Without a reply the location comes back unchanged; nulls in a reply have the same effect and
    // do not erase what is known.
    EXPECT_EQ(located.withForecast(nullptr), located);
    const JsonValue nulls = json(R"({"timezone":null,"elevation":null})");
    EXPECT_EQ(bare.withForecast(&nulls), bare);

    // A wrong type in the reply throws, as it does when a location is read.
    const JsonValue wrong = json(R"({"timezone":3})");
    EXPECT_THROW(located.withForecast(&wrong), RecordFormatError);
}

// Gives an environment that holds a place and nothing measured, as a base for the tests below.
DashboardEnvironment environmentAt(double latitude, double longitude)
{
    DashboardLocation place;
    place.latitude = latitude;
    place.longitude = longitude;
    return DashboardEnvironment(place);
}

TEST(DashboardEnvironmentTest, WritesOptionalPartsOnlyWhenPresent)
{
    DashboardEnvironment bare = environmentAt(1, 2);
    EXPECT_FALSE(bare.hasConditions());
    // Temperature, humidity, air quality and update time are written as null when absent, whereas
    // metrics and forecast get no key.
    EXPECT_EQ(
        compact(bare.toJson()),
        R"({"location":{"latitude":1.0,"longitude":2.0,"name":null,"country":null,"country_code":null,)"
        R"("timezone":null,"elevation":null,"source":"manual"},"temperature":null,"humidity":null,"aqi":null,)"
        R"("updatedAt":null})");

    DashboardEnvironment full = bare;
    full.temperature = 21.5;
    full.humidity = 40;
    full.aqi = 42;
    // Listed with the weather code first but written after the wind, as the output order does not
    // follow this list.
    full.metrics = {{DashboardWeatherMetric::weatherCode, 3}, {DashboardWeatherMetric::wind, 12.4}};
    // These times carry no offset, and they must be written without one: no Z is added, unlike the
    // UTC times of a location.
    full.forecast =
        DashboardWeatherForecast{{{QDate(2026, 3, 2), 4, 11.5, 3}, {QDate(2026, 3, 3), 5, 12, std::nullopt}},
                                 test::instant("2026-03-02T09:15:00.000")};
    full.updatedAt = test::instant("2026-03-02T09:15:00.000");
    EXPECT_TRUE(full.hasConditions());
    const std::string text = compact(full.toJson());
    // Looks at the end of the text, from the air quality on, since the start is pinned above. The
    // same code 3 is written as 3.0 among the metrics, which are decimal numbers, and as 3 in a
    // forecast day, where it is whole.
    EXPECT_NE(
        text.find(R"("aqi":42,"metrics":{"wind_speed_10m":12.4,"weather_code":3.0},"forecast":{"days":[)"
                  R"({"date":"2026-03-02","low":4.0,"high":11.5,"weatherCode":3},)"
                  R"({"date":"2026-03-03","low":5.0,"high":12.0,"weatherCode":null}],)"
                  R"("updatedAt":"2026-03-02T09:15:00.000"},"updatedAt":"2026-03-02T09:15:00.000"})"),
        std::string::npos)
        << text;
    EXPECT_EQ(DashboardEnvironment::fromJson(full.toJson()), full);
}

TEST(DashboardEnvironmentTest, ReadsAqiMetricsAndForecastLeniently)
{
    // The object is left open after the location, so each text passed in has to bring its own
    // closing brace.
    const char* base = R"({"location":{"latitude":1,"longitude":2},)";
    auto read = [&](const char* rest) {
        return DashboardEnvironment::fromJson(json((std::string(base) + rest).c_str()));
    };

    // Rounds to the nearest whole number with halves going away from zero: 41.5 gives 42, 41.4
    // gives 41 and -2.5 gives -3. A number too large for a double leaves no value.
    EXPECT_EQ(read(R"("aqi":41.5})").aqi, 42);
    EXPECT_EQ(read(R"("aqi":41.4})").aqi, 41);
    EXPECT_EQ(read(R"("aqi":-2.5})").aqi, -3);
    EXPECT_EQ(read(R"("aqi":1e400})").aqi, std::nullopt);

    // Metrics are found by their JSON key, so the plain name wind is ignored. A text value is
    // skipped without harming its neighbours.
    const WeatherMetrics metrics =
        read(R"("metrics":{"wind_speed_10m":12,"wind":5,"cloud_cover":"x"}})").metrics;
    EXPECT_EQ(metrics, (WeatherMetrics{{DashboardWeatherMetric::wind, 12.0}}));
    EXPECT_TRUE(read(R"("metrics":[1,2]})").metrics.isEmpty());

    // The only day has a date that does not exist, so no usable day is left and the forecast as a
    // whole is dropped.
    EXPECT_FALSE(
        read(
            R"("forecast":{"days":[{"date":"2026-02-30","low":1,"high":2}],"updatedAt":"2026-03-01T10:00:00"}})")
            .forecast.has_value());
    // Good days do not save a forecast whose update time cannot be read.
    EXPECT_FALSE(read(R"("forecast":{"days":[{"date":"2026-03-01","low":1,"high":2}],"updatedAt":"soon"}})")
                     .forecast.has_value());
    EXPECT_FALSE(read(R"("updatedAt":"later"})").updatedAt.has_value());
    EXPECT_FALSE(read("\"temperature\":null}").temperature.has_value());
}

TEST(DashboardEnvironmentTest, ForecastDaysAreCheckedOneByOne)
{
    struct Case {
        const char* day;
        bool kept;
    };
    // A day needs a date in exactly the form 2026-03-01 that exists in the calendar, and two
    // finite numbers with the low not above the high. Equal values pass, as the 19 and 19 case
    // shows.
    const Case cases[] = {
        {R"({"date":"2026-03-01","low":1,"high":2,"weatherCode":3})", true},
        {R"({"date":"2026-03-01","low":20,"high":19})", false},
        {R"({"date":"2026-03-01","low":19,"high":19})", true},
        {R"({"date":"2026-02-30","low":1,"high":2})", false},
        {R"({"date":"2026-3-01","low":1,"high":2})", false},
        {R"({"date":"20260301","low":1,"high":2})", false},
        {R"({"date":"2026-03-01T00:00:00Z","low":1,"high":2})", false},
        {R"({"date":"2026-03-01","low":"1","high":2})", false},
        {R"({"date":"2026-03-01","high":2})", false},
        {R"({"date":"2026-03-01","low":1,"high":1e400})", false},
        {R"(["2026-03-01",1,2])", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DashboardForecastDay::read(json(c.day)).has_value(), c.kept) << c.day;
    // The weather code is optional, so a fractional one is discarded and the day itself stays.
    EXPECT_EQ(DashboardForecastDay::read(json(R"({"date":"2026-03-01","low":1,"high":2,"weatherCode":3.5})"))
                  ->weatherCode,
              std::nullopt);
}

TEST(DashboardEnvironmentTest, WrongTypesFailTheRead)
{
    // The location is required and its own read errors pass through. The plain readings may be
    // missing or null, but a text or a boolean in their place fails the read.
    for (const char* text : {
             R"({"temperature":1})",
             R"({"location":"here"})",
             R"({"location":{"latitude":1}})",
             R"({"location":{"latitude":1,"longitude":2},"temperature":"warm"})",
             R"({"location":{"latitude":1,"longitude":2},"humidity":true})",
             R"({"location":{"latitude":1,"longitude":2},"aqi":"good"})",
         }) {
        EXPECT_THROW(DashboardEnvironment::fromJson(json(text)), RecordFormatError) << text;
    }
}

// Moving an environment swaps the location; the fallback comes into play when it has no forecast
// of its own.
TEST(DashboardEnvironmentTest, AtLocationKeepsOrFallsBackToAForecast)
{
    // The two forecasts differ in day, values and time, so a mix-up between them cannot go
    // unnoticed.
    const DashboardWeatherForecast stored{{{QDate(2026, 3, 2), 1, 2, std::nullopt}},
                                          test::instant("2026-03-02T09:00:00")};
    const DashboardWeatherForecast fallback{{{QDate(2026, 3, 5), 3, 4, 1}},
                                            test::instant("2026-03-05T09:00:00")};
    DashboardEnvironment withForecast = environmentAt(1, 2);
    withForecast.forecast = stored;
    const DashboardLocation elsewhere = environmentAt(3, 4).location;

    // The stored forecast goes along to the new place, even though a fallback is offered.
    EXPECT_EQ(withForecast.atLocation(elsewhere, fallback).forecast, stored);
    EXPECT_EQ(withForecast.atLocation(elsewhere, fallback).location, elsewhere);
    EXPECT_EQ(environmentAt(1, 2).atLocation(elsewhere, fallback).forecast, fallback);
    // Without a forecast and without a fallback the result simply has none.
    EXPECT_EQ(environmentAt(1, 2).atLocation(elsewhere).forecast, std::nullopt);
}

} // namespace
} // namespace velk
