/*
 * Runs the environment calls over HTTP against the scripted server in EnvironmentRig. Each test
 * scripts the replies by path, takes a repository from the rig, runs a call to its end, and checks
 * the result and often the requests the server recorded. conditions joins a forecast and an air
 * quality reply, and either may fail without harming the other, but a parsed reply of the wrong
 * shape fails the whole call. searchLocations has a single source, so there a failed request fails
 * the call too.
 */
#include "environment_fakes.h"

#include "core/json/record_format_error.h"
#include "features/environment/data/environment_requests.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace velk::test {
namespace {

const HttpHeaderList environmentJsonHeaders{{"content-type", "application/json"}};

QByteArray scriptedForecastReply()
{
    return R"({"latitude":-33.875,"longitude":151.25,"elevation":39.0,"timezone":"Australia/Sydney",)"
           R"("current":{"time":"2024-05-01T10:00","temperature_2m":18.5,"relative_humidity_2m":60,)"
           R"("apparent_temperature":17.0,"wind_speed_10m":12.3,"weather_code":3,"visibility":null},)"
           R"("daily":{"time":["2024-05-01","2024-05-02","2024-05-03"],"weather_code":[3,61,1],)"
           R"("temperature_2m_min":[12.0,11.5,10.0],"temperature_2m_max":[20.0,19.0,21.5]}})";
}

QByteArray scriptedAirReply()
{
    return R"({"timezone":"Australia/Sydney","elevation":40.0,"current":{"us_aqi":41.5}})";
}

// Time zone and elevation are left unset, so when a result has them they came from a reply. The
// four decimals let the tests see the rounding in the requests.
DashboardLocation sydneyPlace()
{
    DashboardLocation place;
    place.latitude = -33.8688;
    place.longitude = 151.2093;
    place.name = QStringLiteral("Sydney");
    return place;
}

// A JSON object padded with spaces to exactly `bytes` bytes.
QByteArray paddedReplyObject(qint64 bytes)
{
    // JSON allows spaces after the closing brace, so the padded body still parses and only its
    // size is put to the test. The size asked for is expected to exceed the object's own length.
    QByteArray body = R"({"current":{"temperature_2m":21}})";
    body.append(QByteArray(bytes - body.size(), ' '));
    return body;
}

TEST(EnvironmentConditions, ForecastWithoutAirQualityGivesValuesMetricsAndThreeDays)
{
    EnvironmentRig rig;
    rig.server.setScript("/v1/forecast",
                         HttpScript::response(200, scriptedForecastReply(), environmentJsonHeaders));
    // This failure must show up only as a missing index, not as an exception from the call.
    rig.server.setScript("/v1/air-quality", HttpScript::response(500, "{}", environmentJsonHeaders));
    auto repository = rig.repository();

    const DashboardEnvironment environment = finishTask(repository.conditions(sydneyPlace()));

    EXPECT_EQ(environment.temperature, 18.5);
    EXPECT_EQ(environment.humidity, 60.0);
    EXPECT_FALSE(environment.aqi);
    // The null visibility is left out, and temperature and humidity are not repeated here because
    // they have fields of their own.
    const WeatherMetrics expected{{DashboardWeatherMetric::feelsLike, 17.0},
                                  {DashboardWeatherMetric::wind, 12.3},
                                  {DashboardWeatherMetric::weatherCode, 3.0}};
    EXPECT_EQ(environment.metrics, expected);
    ASSERT_TRUE(environment.forecast);
    ASSERT_EQ(environment.forecast->days.size(), 3);
    EXPECT_EQ(environment.forecast->days[2].high, 21.5);
    // The time comes from the rig's clock, so it can be compared exactly.
    EXPECT_EQ(environment.updatedAt, rig.clock->nowLocal());
    // Time zone and elevation are filled in from the reply, while the name stays the one the
    // caller gave.
    EXPECT_EQ(environment.location.timezone, QStringLiteral("Australia/Sydney"));
    EXPECT_EQ(environment.location.elevation, 39.0);
    EXPECT_EQ(environment.location.name, QStringLiteral("Sydney"));

    // Two requests are expected, one for each service. The loop applies the same checks to both,
    // so the order in which they arrive does not matter.
    const auto requests = rig.server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests) {
        const QUrlQuery query(QUrl::fromEncoded(request.target).query());
        const auto items = query.queryItems();
        // Guards the indexing below, which would otherwise read past the end of a short query.
        ASSERT_GE(items.size(), 4);
        EXPECT_EQ(items[0], qMakePair(QStringLiteral("latitude"), QStringLiteral("-33.87")));
        EXPECT_EQ(items[1], qMakePair(QStringLiteral("longitude"), QStringLiteral("151.21")));
        EXPECT_EQ(items[2], qMakePair(QStringLiteral("timezone"), QStringLiteral("auto")));
    }
}

TEST(EnvironmentConditions, AirQualityAloneGivesTheIndexWithItsZoneAndElevation)
{
    EnvironmentRig rig;
    rig.server.setScript("/v1/forecast", HttpScript::response(503));
    rig.server.setScript("/v1/air-quality",
                         HttpScript::response(200, scriptedAirReply(), environmentJsonHeaders));
    auto repository = rig.repository();

    const DashboardEnvironment environment = finishTask(repository.conditions(sydneyPlace()));

    // The scripted 41.5 is rounded to 42.
    EXPECT_EQ(environment.aqi, 42);
    EXPECT_FALSE(environment.temperature);
    EXPECT_FALSE(environment.humidity);
    EXPECT_TRUE(environment.metrics.isEmpty());
    EXPECT_FALSE(environment.forecast);
    // The air quality reply alone is enough to mark the conditions as updated.
    EXPECT_TRUE(environment.updatedAt);
    EXPECT_EQ(environment.location.timezone, QStringLiteral("Australia/Sydney"));
    // With no forecast, the elevation is taken from the air quality reply.
    EXPECT_EQ(environment.location.elevation, 40.0);
}

TEST(EnvironmentConditions, ARedirectIsNoDataAndIsNeverFollowed)
{
    EnvironmentRig rig;
    // The redirect leads to a complete forecast, so following it would produce conditions and a
    // request to /moved. Both are checked below.
    rig.server.setScript("/v1/forecast", HttpScript::redirect(301, rig.server.url("/moved").toEncoded()));
    rig.server.setScript("/moved",
                         HttpScript::response(200, scriptedForecastReply(), environmentJsonHeaders));
    rig.server.setScript("/v1/air-quality", HttpScript::response(404));
    auto repository = rig.repository();

    const DashboardEnvironment environment = finishTask(repository.conditions(sydneyPlace()));

    EXPECT_FALSE(environment.hasConditions());
    EXPECT_FALSE(environment.updatedAt);
    // When neither service gives data the place comes back exactly as it was passed in.
    EXPECT_EQ(environment.location, sydneyPlace());
    EXPECT_EQ(rig.requestsTo("/v1/forecast"), 1);
    EXPECT_EQ(rig.requestsTo("/moved"), 0);
}

TEST(EnvironmentConditions, ABodyOfExactlyTheCapIsReadAndOneByteMoreIsNoData)
{
    // The limit is inclusive, so the two sizes sit on either side of it. Each pass uses a new rig,
    // which keeps scripts and recorded requests apart.
    for (const qint64 bytes : {environment_limits::maxBodyBytes, environment_limits::maxBodyBytes + 1}) {
        EnvironmentRig rig;
        rig.server.setScript("/v1/forecast",
                             HttpScript::response(200, paddedReplyObject(bytes), environmentJsonHeaders));
        rig.server.setScript("/v1/air-quality", HttpScript::response(500));
        auto repository = rig.repository();

        const DashboardEnvironment environment = finishTask(repository.conditions(sydneyPlace()));
        // The temperature of 21 is present at exactly the limit and absent one byte later. Going
        // over the limit does not throw here.
        EXPECT_EQ(environment.temperature.has_value(), bytes == environment_limits::maxBodyBytes) << bytes;
    }
}

TEST(EnvironmentConditions, FailsOnAReplyOfTheWrongShape)
{
    // Both bodies are valid JSON of the wrong shape: a text where an object belongs, and a list at
    // the top level. The good air quality reply beside them does not save the call.
    for (const QByteArray& body : {QByteArray(R"({"current":"now"})"), QByteArray(R"([{"current":{}}])")}) {
        EnvironmentRig rig;
        rig.server.setScript("/v1/forecast", HttpScript::response(200, body, environmentJsonHeaders));
        rig.server.setScript("/v1/air-quality",
                             HttpScript::response(200, scriptedAirReply(), environmentJsonHeaders));
        auto repository = rig.repository();
        EXPECT_THROW(finishTask(repository.conditions(sydneyPlace())), RecordFormatError) << body.constData();
    }
}

TEST(EnvironmentConditions, MalformedJsonOrUtf8IsNoData)
{
    // The first body breaks off after the colon. In the second, C3 opens a two-byte UTF-8 sequence
    // but 28 cannot continue it. Text that cannot be parsed counts as no data, in contrast to a
    // parsed reply of the wrong shape.
    for (const QByteArray& body :
         {QByteArray(R"({"current":)"), QByteArray("{\"current\":{\"x\":\"\xC3\x28\"}}")}) {
        EnvironmentRig rig;
        rig.server.setScript("/v1/forecast", HttpScript::response(200, body, environmentJsonHeaders));
        rig.server.setScript("/v1/air-quality", HttpScript::response(500));
        auto repository = rig.repository();
        EXPECT_FALSE(finishTask(repository.conditions(sydneyPlace())).hasConditions());
    }
}

TEST(PlaceSearch, SendsTheQueryUnchangedAndReadsTheResults)
{
    EnvironmentRig rig;
    // The second result has latitude 100, which is out of range, so one place is left.
    rig.server.setScript(
        "/v1/search",
        HttpScript::response(
            200,
            R"({"results":[{"name":"São Paulo","latitude":-23.55,"longitude":-46.63,"admin1":"São Paulo",)"
            R"("country":"Brasil","country_code":"BR"},{"name":"Nowhere","latitude":100,"longitude":0}]})",
            environmentJsonHeaders));
    auto repository = rig.repository();

    const auto places =
        finishTask(repository.searchLocations(QStringLiteral("São Paulo & C++"), QStringLiteral("pt")));

    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].name, QStringLiteral("São Paulo"));
    EXPECT_EQ(places[0].countryCode, QStringLiteral("BR"));
    ASSERT_EQ(rig.server.requests().size(), 1);
    const QUrlQuery query(QUrl::fromEncoded(rig.server.requests()[0].target).query());
    // Full decoding turns the escapes back into the typed text. Had the & been sent bare, it would
    // have split the name and there would be more than three items.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("name"), QStringLiteral("São Paulo & C++")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("count"), QStringLiteral("7")));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("language"), QStringLiteral("pt")));
}

TEST(PlaceSearch, EmptyAnswersAreEmptyListsAndEveryFailureFailsTheCall)
{
    struct Case {
        const char* name;
        HttpScript script;
        bool fails;
    };
    // Only missing or null results count as an empty answer. Status 500 fails even though its body
    // would read as an empty list, and a body over the limit fails here, whereas conditions treats
    // it as no data.
    const Case cases[] = {
        {"no results", HttpScript::response(200, R"({"generationtime_ms":0.4})", environmentJsonHeaders),
         false},
        {"null results", HttpScript::response(200, R"({"results":null})", environmentJsonHeaders), false},
        {"results an object", HttpScript::response(200, R"({"results":{}})", environmentJsonHeaders), true},
        {"a list reply", HttpScript::response(200, R"([])", environmentJsonHeaders), true},
        {"status", HttpScript::response(500, R"({"results":[]})", environmentJsonHeaders), true},
        {"too large",
         HttpScript::response(200, paddedReplyObject(environment_limits::maxBodyBytes + 1),
                              environmentJsonHeaders),
         true},
        {"transport", HttpScript::closeMidBody(200, 400, R"({"results":)"), true},
    };
    for (const Case& c : cases) {
        EnvironmentRig rig;
        rig.server.setScript("/v1/search", c.script);
        auto repository = rig.repository();
        // runTask hands back the error and does not throw it, so one loop body can check the
        // failing and the succeeding cases.
        const auto outcome =
            runTask(repository.searchLocations(QStringLiteral("Nowhere"), QStringLiteral("en")));
        ASSERT_TRUE(outcome.done) << c.name;
        EXPECT_EQ(bool(outcome.error), c.fails) << c.name;
        // The value is read only when success is expected, since a failed call has none to look
        // at.
        if (!c.fails) {
            EXPECT_TRUE(outcome.value->isEmpty()) << c.name;
        }
    }
}

TEST(EnvironmentRequests, FailuresCarryTheFixedMessages)
{
    EnvironmentRig rig;
    rig.server.setScript("/status", HttpScript::response(404));
    // One byte over the limit is the smallest size that must be refused.
    rig.server.setScript("/large", HttpScript::largeBody(environment_limits::maxBodyBytes + 1, false));
    try {
        finishTask(getEnvironmentObject(HttpClient(), rig.server.url("/status")));
        // Reached only if the call did not throw. An exception of another type would pass the
        // handler below and fail the test as well.
        ADD_FAILURE() << "a 404 passed";
    } catch (const EnvironmentRequestError& error) {
        EXPECT_STREQ(error.what(), "Environment feed failed");
        // The error keeps the address that was asked for, so a caller can tell which request
        // failed.
        EXPECT_EQ(error.address(), rig.server.url("/status"));
    }
    try {
        finishTask(getEnvironmentObject(HttpClient(), rig.server.url("/large")));
        ADD_FAILURE() << "an oversized body passed";
    } catch (const EnvironmentRequestError& error) {
        EXPECT_STREQ(error.what(), "Environment response is too large");
    }
}

} // namespace
} // namespace velk::test
