/*
 * Checks how the world clock maps between time zones and its cities: zone ids and aliases to a
 * city, a city to its zone, office hours and calendar area, stored JSON to the four clock slots,
 * and the device's zone or place to a city. A zone that belongs to no city gives an empty
 * optional, whereas a slot that can't be restored keeps its default. ZoneDatabase is used to
 * confirm that each city's zone is a canonical one.
 */
#include "features/toolbox/domain/clock/world_clock_city.h"
#include "features/toolbox/domain/clock/zone_database.h"

#include "core/json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

using C = WorldClockCity;

TEST(WorldClockCityTest, ForZoneReadsIdsAndListedAliasesOnly)
{
    struct Case {
        const char* zone;
        std::optional<C> expected;
    };
    // An alias reads as the city of the zone it stands for, but a zone that merely keeps the same
    // time does not: Europe/Dublin isn't London and Asia/Hong_Kong isn't Beijing. Letter case
    // counts too.
    const Case cases[] = {
        {"PRC", C::beijing},
        {"Asia/Chongqing", C::beijing},
        {"Asia/Chungking", C::beijing},
        {"Asia/Shanghai", C::beijing},
        {"Asia/Calcutta", C::delhi},
        {"GB-Eire", C::london},
        {"GB", C::london},
        {"Japan", C::tokyo},
        {"US/Eastern", C::newYork},
        {"US/Pacific", C::sanFrancisco},
        {"America/Sao_Paulo", C::saoPaulo},
        {"europe/london", std::nullopt},
        {"Europe/Dublin", std::nullopt},
        {"Asia/Hong_Kong", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cityForZone(QStringView(QString::fromLatin1(c.zone))), c.expected) << c.zone;
    EXPECT_EQ(cityForZone(std::optional<QString>()), std::nullopt);
}

TEST(WorldClockCityTest, EveryCityZoneIsACanonicalZone)
{
    for (C city : allWorldClockCities()) {
        EXPECT_TRUE(ZoneDatabase::knows(cityZoneId(city))) << cityName(city).toStdString();
        // The round trip also shows that no two cities share a zone, as the lookup could return
        // only one of them.
        EXPECT_EQ(cityForZone(cityZoneId(city)), city);
    }
    // Minutes since midnight: 570 is 9:30 and 1110 is 18:30, while 540 is 9:00.
    EXPECT_EQ(cityOfficeStartMinute(C::delhi), 570);
    EXPECT_EQ(cityOfficeEndMinute(C::delhi), 1110);
    EXPECT_EQ(cityOfficeStartMinute(C::paris), 540);
    EXPECT_EQ(cityCalendarArea(C::london), u"GB-ENG"_qs);
    EXPECT_EQ(cityCalendarArea(C::tokyo), std::nullopt);
}

TEST(WorldClockCityTest, RestoreFillsFourSlotsFromStoredValues)
{
    const QList<C> defaults{C::newYork, C::london, C::tokyo, C::beijing};
    struct Case {
        const char* json;
        QList<C> expected;
    };
    // Slots are filled by position. In the five-entry case the alias gives Delhi, 7 and
    // Europe/Dublin leave the defaults London and Tokyo, Seoul takes the fourth slot and the fifth
    // entry is dropped. A city may appear twice.
    const Case cases[] = {
        {"null", defaults},
        {"[]", defaults},
        {"{\"0\":\"Asia/Tokyo\"}", defaults},
        {"\"Asia/Tokyo\"", defaults},
        {"[\"Asia/Calcutta\", 7, \"Europe/Dublin\", \"Asia/Seoul\", \"Asia/Tokyo\"]",
         {C::delhi, C::london, C::tokyo, C::seoul}},
        {"[\"Asia/Tokyo\"]", {C::tokyo, C::london, C::tokyo, C::beijing}},
        {"[\"Asia/Tokyo\", \"Asia/Tokyo\"]", {C::tokyo, C::tokyo, C::tokyo, C::beijing}},
        {"[null, \"Europe/Paris\", \"europe/berlin\"]", {C::newYork, C::paris, C::tokyo, C::beijing}},
    };
    for (const Case& c : cases) {
        const auto value = JsonValue::parse(QString::fromUtf8(c.json));
        // Stops the test on a parse failure, because the next line dereferences the value.
        ASSERT_TRUE(value.has_value()) << c.json;
        EXPECT_EQ(restoreClockCities(*value), c.expected) << c.json;
    }
    EXPECT_EQ(restoreClockCities(nullptr), defaults);
}

TEST(WorldClockCityTest, CalendarAreasIncludeTheirBounds)
{
    EXPECT_TRUE(matchesCalendarArea(C::london, 51.72, 0.36));
    EXPECT_FALSE(matchesCalendarArea(C::london, 53.48, -2.24));
    EXPECT_TRUE(matchesCalendarArea(C::berlin, 52.52, 13.40));
    EXPECT_FALSE(matchesCalendarArea(C::berlin, 48.14, 11.58));
    EXPECT_FALSE(matchesCalendarArea(C::saoPaulo, std::nan(""), -46.6));
    // Even a point this far away matches, so Paris isn't limited to a region as London and Berlin
    // are.
    EXPECT_TRUE(matchesCalendarArea(C::paris, -80, 170));
}

} // namespace
} // namespace velk

namespace velk {
namespace {

TEST(WorldClockCityTest, DeviceCityNeedsAMatchingOffset)
{
    // A fixed winter instant keeps the offsets known: Paris is at UTC+1 and Tokyo at UTC+9, so a
    // Paris place on a Tokyo clock gives no city.
    const Instant winter = *Instant::parse(u"2026-01-15T12:00:00Z");
    const QTimeZone paris("Europe/Paris");
    const QTimeZone tokyo("Asia/Tokyo");
    const std::optional<QString> none;
    // The platform names the zone "CET", which is no city: the located place decides.
    EXPECT_EQ(cityForDeviceTime(winter, u"Europe/Paris"_qs, none, paris), WorldClockCity::paris);
    EXPECT_EQ(cityForDeviceTime(winter, u"Europe/Paris"_qs, none, tokyo), std::nullopt);
    EXPECT_EQ(cityForDeviceTime(winter, none, none, paris), std::nullopt);
    // A given system zone that is no city wins over the place.
    EXPECT_EQ(cityForDeviceTime(winter, u"Europe/Paris"_qs, u"Europe/Vienna"_qs, paris), std::nullopt);
    EXPECT_EQ(cityForDeviceTime(winter, none, u"Asia/Tokyo"_qs, tokyo), WorldClockCity::tokyo);
    EXPECT_EQ(cityForDeviceTime(winter, none, u"Japan"_qs, tokyo), WorldClockCity::tokyo);
    EXPECT_EQ(cityForDeviceTime(winter, none, u"Asia/Tokyo"_qs, paris), std::nullopt);
}

} // namespace
} // namespace velk
