/*
 * Checks the addresses built for the weather, search and IP lookup services, and how their replies
 * are read, without sending a request. Addresses are compared in encoded form, so parameter order
 * and escaping both count. Replies are JSON literals that pass through parsedReply into a reader.
 * The tests fix which faults make a reader throw RecordFormatError, which only drop an entry or a
 * field, and which give an empty result, and callers depend on that split.
 */
#include "core/json/record_format_error.h"
#include "features/environment/domain/environment_queries.h"
#include "features/environment/domain/environment_replies.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace velk {
namespace {

// Reports text that does not parse and then carries on with a default value. EXPECT is used
// because the ASSERT macros return without a value and so cannot stand in a function that returns
// one.
JsonValue parsedReply(const char* text)
{
    auto value = JsonValue::parse(QString::fromUtf8(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(JsonValue());
}

TEST(EnvironmentQueries, WeatherAddressesCarryTwoDecimalCoordinatesInTheServicesOrder)
{
    // One base serves all services, so only path and query tell the addresses apart. Nothing is
    // contacted here, since the addresses are only built.
    const auto bases = EnvironmentServiceBases::allAt(QUrl(QStringLiteral("http://127.0.0.1:9")));
    // Coordinates are rounded to two decimals: -33.8688 becomes -33.87 and 151.2093 becomes
    // 151.21. The commas inside the field lists are escaped as %2C.
    EXPECT_EQ(forecastUri(bases, -33.8688, 151.2093).toEncoded(),
              "http://127.0.0.1:9/v1/forecast?latitude=-33.87&longitude=151.21&timezone=auto"
              "&current=temperature_2m%2Crelative_humidity_2m%2Capparent_temperature%2Cwind_speed_10m"
              "%2Cwind_direction_10m%2Cwind_gusts_10m%2Csurface_pressure%2Cprecipitation%2Ccloud_cover"
              "%2Cvisibility%2Cweather_code"
              "&daily=weather_code%2Ctemperature_2m_min%2Ctemperature_2m_max&forecast_days=3");
    EXPECT_EQ(
        airQualityUri(bases, 31.2304, 121.4737).toEncoded(),
        "http://127.0.0.1:9/v1/air-quality?latitude=31.23&longitude=121.47&timezone=auto&current=us_aqi");
}

TEST(EnvironmentQueries, SearchAndLookupValuesAreEncodedAsUriComponents)
{
    const auto bases = EnvironmentServiceBases::allAt(QUrl(QStringLiteral("https://example.test")));
    // A bare & would end the name value early, and many servers read a bare + as a space, so both
    // must be escaped. A space becomes %20, and ã becomes its two UTF-8 bytes, C3 A3.
    EXPECT_EQ(
        placeSearchUri(bases, QStringLiteral("São Paulo & C++"), QStringLiteral("zh-Hant")).toEncoded(),
        "https://example.test/v1/search?name=S%C3%A3o%20Paulo%20%26%20C%2B%2B&count=7&language=zh-Hant");
    EXPECT_EQ(
        ipLookupUri(bases, QStringLiteral("de")).toEncoded(),
        "https://example.test/?fields=success%2Ccountry%2Ccountry_code%2Cregion%2Ccity%2Clatitude%2Clongitude"
        "%2Ctimezone.id&lang=de");
    // The punctuation left unescaped here is the set that JavaScript's encodeURIComponent also
    // leaves alone.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("a-_.!~*'()b /?#=")), "a-_.!~*'()b%20%2F%3F%23%3D");
}

TEST(EnvironmentQueries, IpLookupLanguageFollowsTheTable)
{
    // Every Chinese key listed maps to zh-CN and pt maps to pt-BR. Languages without an entry of
    // their own, such as ar and ko, fall back to en.
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-CN"}, {"zh-Hant", "zh-CN"}, {"pt", "pt-BR"}, {"de", "de"}, {"es", "es"}, {"fr", "fr"},
        {"ja", "ja"},    {"ru", "ru"},         {"ar", "en"},    {"ko", "en"}, {"en", "en"}, {"", "en"},
    };
    for (const auto& [key, lang] : cases)
        EXPECT_EQ(ipLookupLanguage(QString::fromUtf8(key)), QString::fromUtf8(lang)) << key;
}

TEST(IpLookupReply, GivesANetworkPlaceOnlyForASuccessfulReplyWithNumericValidCoordinates)
{
    // The spaces around Australia check that texts are trimmed. The place takes its name from the
    // city, and its time zone from the id inside the timezone object.
    const auto place = readIpLookup(parsedReply(
        R"({"success":true,"country":" Australia ","country_code":"AU","region":"New South Wales","city":"Sydney",)"
        R"("latitude":-33.86,"longitude":151.2,"timezone":{"id":"Australia/Sydney"}})"));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->name, QStringLiteral("Sydney"));
    EXPECT_EQ(place->region, QStringLiteral("New South Wales"));
    EXPECT_EQ(place->country, QStringLiteral("Australia"));
    EXPECT_EQ(place->countryCode, QStringLiteral("AU"));
    EXPECT_EQ(place->timezone, QStringLiteral("Australia/Sydney"));
    EXPECT_EQ(place->source, DashboardLocationSource::network);
    // The reply holds none of these three values, so they must stay absent and not turn into
    // zeros.
    EXPECT_FALSE(place->elevation);
    EXPECT_FALSE(place->accuracy);
    EXPECT_FALSE(place->locatedAt);

    // success has to be the JSON value true, neither a text nor missing. Both coordinates must be
    // present as numbers and in range, and latitude 95 lies beyond 90. A list at the top level is
    // refused without an exception.
    const char* refused[] = {
        R"({"success":false,"latitude":1,"longitude":2})",
        R"({"success":"true","latitude":1,"longitude":2})",
        R"({"latitude":1,"longitude":2})",
        R"({"success":true,"latitude":"1","longitude":"2"})",
        R"({"success":true,"latitude":95,"longitude":2})",
        R"({"success":true,"latitude":1})",
        R"([1,2])",
    };
    for (const char* reply : refused)
        EXPECT_FALSE(readIpLookup(parsedReply(reply))) << reply;
}

TEST(IpLookupReply, BlankTextsCountAsAbsentAndTheRegionNamesAPlaceWithoutCity)
{
    // With no city the region becomes the name, and it is still kept as the region too.
    const auto bavaria =
        readIpLookup(parsedReply(R"({"success":true,"region":"Bavaria","latitude":48.1,"longitude":11.6})"));
    ASSERT_TRUE(bavaria);
    EXPECT_EQ(bavaria->name, QStringLiteral("Bavaria"));
    EXPECT_EQ(bavaria->region, QStringLiteral("Bavaria"));

    // A region of spaces counts as absent, so it cannot serve as the name either. The reply as a
    // whole is still accepted because its coordinates are valid.
    const auto blank = readIpLookup(parsedReply(
        R"({"success":true,"city":"","region":"   ","latitude":48.1,"longitude":11.6,"timezone":"Europe/Berlin"})"));
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->name);
    EXPECT_FALSE(blank->region);
    EXPECT_FALSE(blank->timezone) << "a time zone that is a text, not an object, is not read";
}

TEST(PlaceSearchReply, ReadsValidPlacesInOrderAndFailsOnAWrongShape)
{
    // Missing or null results mean that nothing was found, while results of another type are an
    // error.
    EXPECT_TRUE(readPlaceSearch(parsedReply(R"({"generationtime_ms":0.5})")).isEmpty());
    EXPECT_TRUE(readPlaceSearch(parsedReply(R"({"results":null})")).isEmpty());
    EXPECT_THROW(readPlaceSearch(parsedReply(R"({"results":{}})")), RecordFormatError);
    // A coordinate of the wrong type fails the whole list, unlike one that is merely out of range,
    // which drops only its own entry.
    EXPECT_THROW(readPlaceSearch(parsedReply(R"({"results":[{"name":"X","latitude":"1","longitude":2}]})")),
                 RecordFormatError);

    // Of the four entries, the one at latitude 100 and the bare 7 are dropped, which leaves two in
    // their given order. The source named in the reply is ignored: a search result is a manual
    // place even when the reply says "device".
    const auto places = readPlaceSearch(parsedReply(
        R"({"results":[{"name":"Far","latitude":100,"longitude":2},7,)"
        R"({"latitude":1,"longitude":2,"admin1":"Region","country":"Country","country_code":"CC","source":"device"},)"
        R"({"name":"Berlin","latitude":52.52,"longitude":13.41,"elevation":74,"timezone":"Europe/Berlin"}]})"));
    ASSERT_EQ(places.size(), 2);
    EXPECT_FALSE(places[0].name) << "a result without a name stays";
    EXPECT_EQ(places[0].region, QStringLiteral("Region"));
    EXPECT_EQ(places[0].source, DashboardLocationSource::manual);
    EXPECT_EQ(places[1].name, QStringLiteral("Berlin"));
    EXPECT_EQ(places[1].elevation, 74.0);
}

TEST(ForecastDays, FollowTheTimeArrayAndDropDaysWithoutValues)
{
    struct Case {
        const char* reply;
        int days;
    };
    // The first reply has three dates but only two maxima, so its third day goes. 30 February is
    // not a date, and a low of 9 above a high of 5 is refused. A daily or time value of the wrong
    // type gives no days and no exception.
    const Case cases[] = {
        {R"({"daily":{"time":["2024-05-01","2024-05-02","2024-05-03"],"temperature_2m_min":[1,2,3],)"
         R"("temperature_2m_max":[5,6],"weather_code":[1,2,3]}})",
         2},
        {R"({"daily":{"time":["2024-05-01","2024-02-30"],"temperature_2m_min":[1,2],"temperature_2m_max":[5,6]}})",
         1},
        {R"({"daily":{"time":["2024-05-01"],"temperature_2m_min":[9],"temperature_2m_max":[5]}})", 0},
        {R"({"daily":{"time":"2024-05-01"}})", 0},
        {R"({"daily":[]})", 0},
        {R"({})", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forecastDays(parsedReply(c.reply)).size(), c.days) << c.reply;

    // Weather codes are optional: a text where the list should be costs the day its code, while
    // the day itself stays.
    const auto days = forecastDays(parsedReply(
        R"({"daily":{"time":["2024-05-01"],"temperature_2m_min":[1.5],"temperature_2m_max":[5],"weather_code":"x"}})"));
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].date, QDate(2024, 5, 1));
    EXPECT_EQ(days[0].low, 1.5);
    EXPECT_FALSE(days[0].weatherCode);
}

TEST(ConditionsReply, WrongShapesFailWhileMissingValuesAreNone)
{
    DashboardLocation place;
    place.latitude = 1;
    place.longitude = 2;
    // A fixed instant is passed in, so updatedAt can be compared exactly.
    const Instant now = Instant::fromMillisecondsSinceEpoch(1714557600000);

    const char* failing[] = {
        R"({"current":[1]})",
        R"({"current":{"temperature_2m":"warm"}})",
        R"({"current":{"relative_humidity_2m":true}})",
        R"({"timezone":5})",
        R"([{"current":{}}])",
    };
    for (const char* reply : failing)
        EXPECT_THROW(readConditions(place, parsedReply(reply), std::nullopt, now), RecordFormatError)
            << reply;
    // The air quality reply is held to the same rule even when there is no forecast reply beside
    // it.
    EXPECT_THROW(readConditions(place, std::nullopt, parsedReply(R"({"current":{"us_aqi":"good"}})"), now),
                 RecordFormatError);

    // Wind of the wrong type is skipped, whereas a temperature of the wrong type throws. As
    // nothing usable was read, updatedAt stays unset.
    const DashboardEnvironment empty =
        readConditions(place, parsedReply(R"({"current":{"wind_speed_10m":"x"}})"), std::nullopt, now);
    EXPECT_FALSE(empty.hasConditions());
    EXPECT_FALSE(empty.updatedAt);

    const DashboardEnvironment aqi =
        readConditions(place, std::nullopt, parsedReply(R"({"current":{"us_aqi":41.5}})"), now);
    // The index is rounded to a whole number, 41.5 to 42. That single value is enough to set
    // updatedAt.
    EXPECT_EQ(aqi.aqi, 42);
    EXPECT_EQ(aqi.updatedAt, now);
}

} // namespace
} // namespace velk
