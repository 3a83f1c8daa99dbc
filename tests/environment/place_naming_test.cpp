/*
 * Checks how a position becomes a named place, from table files up to the finished
 * DashboardLocation. Most tests go through namedPlace(), which takes a repository from an
 * EnvironmentRig and runs locationAt() to its end. The country is found first by outline; for
 * device fixes a nearby place is then looked up and supplies the name and time zone. Other tests
 * call the parsers, gunzip() and the distance function directly, and the last one reads the tables
 * in the assets folder. A test that needs other tables must replace rig.tables before it asks for
 * the repository.
 */
#include "environment_fakes.h"

#include "features/environment/domain/place_tables.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace velk::test {
namespace {

// The repository is a named local so that it outlives the task, which finishTask() runs to its end
// before this returns. The accuracy is fixed at 12.0, a value the tests can look for in the
// result.
DashboardLocation namedPlace(EnvironmentRig& rig, const char* key, double latitude, double longitude,
                             DashboardLocationSource source = DashboardLocationSource::device)
{
    auto repository = rig.repository();
    return finishTask(repository.locationAt(QString::fromUtf8(key), latitude, longitude, 12.0, std::nullopt,
                                            std::nullopt, source));
}

TEST(CountryLookup, HolesBoxesAndTableOrderDecide)
{
    EnvironmentRig rig;
    struct Case {
        double latitude, longitude;
        const char* country; // English name, or null for none
    };
    // A point has to pass the box first and the outline second, with the box edges counting as
    // inside. A point in a hole is not claimed by that country, and the search goes on: (5, 5)
    // reaches Holeland, while (4.2, 4.2) finds no one.
    const Case cases[] = {
        {2, 2, "Boxland"},   {5, 5, "Holeland"}, // in Boxland's hole, held by a later country
        {4.2, 4.2, nullptr},                     // in the hole and in no later country
        {5, 20, "Edgeland"},                     // exactly on the west edge of the box
        {5, 19.5, nullptr},                      // inside the outline, outside its box
        {-5, 2, nullptr},
    };
    for (const Case& c : cases) {
        // A manual place gets its country and no nearby name, so the result shows the outline
        // lookup alone.
        const DashboardLocation place =
            namedPlace(rig, "en", c.latitude, c.longitude, DashboardLocationSource::manual);
        EXPECT_EQ(place.country,
                  c.country ? std::optional<QString>(QString::fromUtf8(c.country)) : std::nullopt)
            << c.latitude << ", " << c.longitude;
    }
}

TEST(PlaceNaming, NearestPlaceWithinTheCountryRadius)
{
    EnvironmentRig rig;
    // The point lies in Boxland, so its nearby place is sought within that country. The limit
    // falls between this match at 24.9 km and the one at 25 km refused below.
    const DashboardLocation alpha = namedPlace(rig, "de", 2, 2);
    EXPECT_EQ(alpha.name, QStringLiteral("Alfa")) << "24.9 km away";
    EXPECT_EQ(alpha.country, QStringLiteral("Kastenland"));
    EXPECT_EQ(alpha.countryCode, QStringLiteral("BX"));
    EXPECT_EQ(alpha.timezone, QStringLiteral("Europe/Berlin"));
    // The position stays that of the fix; it is not moved to the place that gave the name.
    EXPECT_EQ(alpha.latitude, 2.0);
    EXPECT_EQ(alpha.accuracy, 12.0);
    EXPECT_EQ(alpha.source, DashboardLocationSource::device);
    EXPECT_FALSE(alpha.region);

    // The fallback to English works for each text by itself, and here both the place and the
    // country need it.
    const DashboardLocation fallback = namedPlace(rig, "fr", 2, 2);
    EXPECT_EQ(fallback.name, QStringLiteral("Alpha")) << "no French name: the English one";
    EXPECT_EQ(fallback.country, QStringLiteral("Boxland"));

    const DashboardLocation beta = namedPlace(rig, "en", 8, 8);
    EXPECT_FALSE(beta.name) << "25 km away is too far";
    // The time zone belongs to the nearby place, so it is lost along with the name. The country
    // stays because it comes from the outline.
    EXPECT_FALSE(beta.timezone);
    EXPECT_EQ(beta.country, QStringLiteral("Boxland"));
    EXPECT_EQ(beta.countryCode, QStringLiteral("BX")) << "the code comes from the country's group";
}

TEST(PlaceNaming, WithoutACountryEveryGroupIsSearchedWithin12Km)
{
    EnvironmentRig rig;
    // No country outline holds this point, so no single group can be picked and the shorter limit
    // of 12 km applies across all of them.
    const DashboardLocation gamma = namedPlace(rig, "en", 50, 50);
    EXPECT_EQ(gamma.name, QStringLiteral("Gamma"));
    EXPECT_EQ(gamma.country, QStringLiteral("Nowhere")) << "the group's key stands in for the country";
    EXPECT_EQ(gamma.countryCode, QStringLiteral("NW"));
    EXPECT_EQ(gamma.timezone, QStringLiteral("Asia/Tokyo"));

    // With neither an outline nor a place near enough, there is no group to take a country or a
    // code from, so all three stay empty.
    const DashboardLocation delta = namedPlace(rig, "en", 60, 60);
    EXPECT_FALSE(delta.name) << "12.1 km away";
    EXPECT_FALSE(delta.country);
    EXPECT_FALSE(delta.countryCode);
}

TEST(PlaceNaming, AManualPlaceGetsOnlyTheCountryInTheUiLanguage)
{
    EnvironmentRig rig;
    // The same point and language as the device fix above that yields Alfa, BX and Europe/Berlin.
    // Only the source differs.
    const DashboardLocation place = namedPlace(rig, "de", 2, 2, DashboardLocationSource::manual);
    EXPECT_EQ(place.country, QStringLiteral("Kastenland"));
    EXPECT_FALSE(place.name);
    EXPECT_FALSE(place.countryCode);
    EXPECT_FALSE(place.timezone);
    EXPECT_EQ(rig.tables->nearbyDecodeCount(), 0) << "the large table is read only for device fixes";
}

TEST(PlaceNaming, MissingTablesAreEmpty)
{
    QTemporaryDir empty;
    EnvironmentRig rig;
    // Replaced before namedPlace() asks the rig for a repository, so that the lookup reads from
    // the empty folder.
    rig.tables = std::make_shared<PlaceTableLoader>(empty.path());
    const DashboardLocation place = namedPlace(rig, "en", 2, 2);
    // Missing files are no error: the task returns a place with its coordinates and no names. A
    // file that is there but malformed makes the task fail instead.
    EXPECT_FALSE(place.country);
    EXPECT_FALSE(place.name);
    EXPECT_EQ(place.latitude, 2.0);
}

TEST(PlaceNaming, TwoFixesAtOnceDecodeThePlacesTableOnce)
{
    EnvironmentRig rig;
    auto repository = rig.repository();
    auto first = startTask(repository.locationAt(QStringLiteral("en"), 2, 2, std::nullopt, std::nullopt,
                                                 std::nullopt, DashboardLocationSource::device));
    // Started before the first task is waited for, so both requests for the places table can be
    // open together.
    auto second = startTask(repository.locationAt(QStringLiteral("en"), 50, 50, std::nullopt, std::nullopt,
                                                  std::nullopt, DashboardLocationSource::device));
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    // Checked before the values are read, since a task that failed has none to dereference.
    ASSERT_FALSE(first->error);
    ASSERT_FALSE(second->error);
    EXPECT_EQ(first->value->name, QStringLiteral("Alpha"));
    EXPECT_EQ(second->value->name, QStringLiteral("Gamma"));
    EXPECT_EQ(rig.tables->nearbyDecodeCount(), 1);
}

TEST(PlaceNaming, AMalformedTableEntryFailsNamingWithoutReadingPastIt)
{
    struct Case {
        const char* name;
        const char* countries;
        const char* places; // nearby table JSON, gzipped on the way
    };
    // The first five cases break the country table and the last three the places table, with the
    // other table left empty. The country boxes that are complete span 0 to 10, so the point (2,
    // 2) gets past them to the broken outline. With no countries at all, every group is searched,
    // which leads to the broken group or place.
    const Case cases[] = {
        {"point of one number", R"([{"n":{"en":"A"},"p":[[[0,0,10,10],[[[0,0],[10],[10,10]]]]]}])", "{}"},
        {"point of three numbers", R"([{"n":{"en":"A"},"p":[[[0,0,10,10],[[[0,0,1],[10,0],[10,10]]]]]}])",
         "{}"},
        {"box of three", R"([{"n":{"en":"A"},"p":[[[0,0,10],[[[0,0],[10,0],[10,10]]]]]}])", "{}"},
        {"country without polygons", R"([{"n":{"en":"A"}}])", "{}"},
        {"no rings", R"([{"n":{"en":"A"},"p":[[[0,0,10,10],[]]]}])", "{}"},
        {"place of three", "[]", R"({"A":["AA",[[2.1,2,null]]]})"},
        {"place with text coordinates", "[]", R"({"A":["AA",[["2.1",2,null,{}]]]})"},
        {"group without code", "[]", R"({"A":[null,[]]})"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        QFile countries(QDir(folder.path()).filePath(QStringLiteral("countries.json")));
        ASSERT_TRUE(countries.open(QIODevice::WriteOnly));
        countries.write(c.countries);
        // Closed before the loader opens the file, so that buffered bytes are on disk.
        countries.close();
        QFile places(QDir(folder.path()).filePath(QStringLiteral("nearby-places.json.gz")));
        ASSERT_TRUE(places.open(QIODevice::WriteOnly));
        places.write(gzipForTest(c.places));
        places.close();

        // A fresh rig and loader for each case, so that no table decoded earlier is used again.
        EnvironmentRig rig;
        rig.tables = std::make_shared<PlaceTableLoader>(folder.path());
        auto repository = rig.repository();
        // Run with runTask(), which hands the error back in its outcome for the checks below.
        const auto outcome =
            runTask(repository.locationAt(QStringLiteral("en"), 2, 2, std::nullopt, std::nullopt,
                                          std::nullopt, DashboardLocationSource::device));
        ASSERT_TRUE(outcome.done) << c.name;
        EXPECT_TRUE(outcome.error) << c.name;
        // Rethrowing a null exception_ptr is undefined, so the type is checked only if there is an
        // error. Rethrowing is the way to learn the type that the pointer holds.
        if (outcome.error) {
            EXPECT_THROW(std::rethrow_exception(outcome.error), PlaceTableError) << c.name;
        }
    }
}

TEST(PlaceTables, AMalformedPolygonOutsideThePointsBoxIsNeverReached)
{
    // The outline of Far holds a point with one number, but its box runs from 50 to 60. The point
    // (2, 2) fails that box, so the outline is not looked at and the search goes on to Near.
    const CountryTable table = parseCountryTable(
        R"([{"n":{"en":"Far"},"p":[[[50,50,60,60],[[[1]]]]]},{"n":{"en":"Near"},"p":[[[0,0,10,10],[[[0,0],[10,0],[10,10],[0,10]]]]]}])");
    const auto names = countryAt(table, 2, 2);
    ASSERT_TRUE(names);
    EXPECT_EQ(placeName(*names, QStringLiteral("en")), QStringLiteral("Near"));
    // The countries are a JSON array and the groups a JSON object. With the outer type swapped,
    // each parser returns an empty table.
    EXPECT_TRUE(parseCountryTable("{}").countries.empty());
    EXPECT_TRUE(parseNearbyPlaceTable("[]").groups.empty());
}

TEST(PlaceTables, GunzipTakesGzipOnly)
{
    const QByteArray text = "{\"a\":1}";
    EXPECT_EQ(gunzip(gzipForTest(text)), text);
    // qCompress() writes a length and a zlib stream, without the header that marks gzip.
    EXPECT_FALSE(gunzip(qCompress(text)));
    // The gzip header takes at least ten bytes, so twelve leave at most two for the data and none
    // for the closing checksum.
    EXPECT_FALSE(gunzip(gzipForTest(text).left(12))) << "cut short";
    EXPECT_FALSE(gunzip(QByteArray()));
    // The limit is on the unpacked size: 4096 bytes against 1024 allowed.
    EXPECT_FALSE(gunzip(gzipForTest(QByteArray(4096, 'x')), 1024)) << "inflates past the limit";
}

TEST(PlaceTables, HaversineUsesTheNamingSphere)
{
    // One degree along the equator is the radius times pi / 180, about 111,319.49 m. A radius of
    // 6,371,000 m would give some 125 m less, far outside the tolerance.
    EXPECT_NEAR(haversineMetres(0, 0, 0, 1), 6378137.0 * M_PI / 180, 1e-6);
}

TEST(ShippedTables, NameKnownCitiesAndHoldNoMalformedEntry)
{
    EnvironmentRig rig;
    // VELK_SOURCE_DIR has to expand to a string literal, because it is joined with the path at
    // compile time.
    rig.tables = std::make_shared<PlaceTableLoader>(QStringLiteral(VELK_SOURCE_DIR "/assets/dashboard"));
    const DashboardLocation berlin = namedPlace(rig, "de", 52.52, 13.405);
    EXPECT_EQ(berlin.name, QStringLiteral("Berlin"));
    EXPECT_EQ(berlin.country, QStringLiteral("Deutschland"));
    EXPECT_EQ(berlin.countryCode, QStringLiteral("DE"));
    EXPECT_EQ(berlin.timezone, QStringLiteral("Europe/Berlin"));
    const DashboardLocation sydney = namedPlace(rig, "zh", -33.8688, 151.2093);
    EXPECT_EQ(sydney.name, QStringLiteral("悉尼"));
    EXPECT_EQ(sydney.countryCode, QStringLiteral("AU"));
    EXPECT_EQ(sydney.timezone, QStringLiteral("Australia/Sydney"));
    // Open Atlantic on the equator, where no outline should match.
    const DashboardLocation sea = namedPlace(rig, "en", 0, -30);
    EXPECT_FALSE(sea.country);

    // Every entry has the shape the reader expects: naming never meets a malformed one.
    const auto countries = finishTask(rig.tables->countries());
    const auto places = finishTask(rig.tables->nearbyPlaces());
    // The lower bounds keep the loops below from passing on an empty table, which is what a
    // missing file would give.
    EXPECT_GT(countries->countries.size(), 200u);
    EXPECT_GT(places->groups.size(), 200u);
    for (const CountryOutline& country : countries->countries) {
        EXPECT_FALSE(country.malformed);
        for (const CountryPolygon& polygon : country.polygons)
            EXPECT_FALSE(polygon.malformed);
        // English is the fallback for languages a country has no name in, so each country needs
        // it.
        EXPECT_TRUE(placeName(country.names, QStringLiteral("en")));
    }
    for (const NearbyPlaceGroup& group : places->groups) {
        EXPECT_FALSE(group.malformed);
        for (const NearbyPlace& place : group.places)
            EXPECT_FALSE(place.malformed);
    }
}

} // namespace
} // namespace velk::test
