/*
 * Checks how a clock region is settled and what is then read from it. A region can come from a
 * city, from explicit arguments, from the device's country or from a saved place, and each route
 * decides its zone, its city and the holiday calendar key. Given an instant, the region yields a
 * wall time, and that wall time drives the work status, the day phase and the offset text. Most
 * tests are tables whose rows sit on either side of a boundary, with a failure message naming the
 * row.
 */
#include "world_clock_support.h"

#include "l10n/app_localizations.h"

namespace velk::test {
namespace {

using C = WorldClockCity;

WorldClockHolidays holidaysFrom(const char* json)
{
    return WorldClockHolidays::parse(QByteArray(json));
}

TEST(ClockRegionTest, HolidayKeysFollowCityAreaCountryAndTheGbRule)
{
    struct Case {
        const char* name;
        // Filled in the order city, country code, zone id.
        ClockRegion::Args args;
        std::optional<QString> key;
    };
    // A city's own calendar wins over the country, so Berlin with DE gives DE-BE. Without a city
    // the country code itself is the key, except for GB, which gives none: London uses GB-ENG, and
    // the country alone does not tell which part is meant. A zone by itself never supplies a key
    // here.
    const Case cases[] = {
        {"London city", {C::london, std::nullopt, u"Europe/London"_qs}, u"GB-ENG"_qs},
        {"London zone, GB", {std::nullopt, u"GB"_qs, u"Europe/London"_qs}, std::nullopt},
        {"GB alone", {std::nullopt, u"GB"_qs, std::nullopt}, std::nullopt},
        {"DE alone", {std::nullopt, u"DE"_qs, std::nullopt}, u"DE"_qs},
        {"Berlin city with DE", {C::berlin, u"DE"_qs, u"Europe/Berlin"_qs}, u"DE-BE"_qs},
        {"Paris city", {C::paris, std::nullopt, u"Europe/Paris"_qs}, u"FR"_qs},
        {"zone without city or country", {std::nullopt, std::nullopt, u"Asia/Tokyo"_qs}, std::nullopt},
        {"alias zone with US", {std::nullopt, u"US"_qs, u"US/Eastern"_qs}, u"US"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClockRegion({}, c.args).holidayKey(), c.key) << c.name;

    // An id the database lacks leaves the region on device time, keeping its key.
    const ClockRegion alias({}, {std::nullopt, u"US"_qs, u"US/Eastern"_qs});
    EXPECT_FALSE(alias.zone());
    const Instant noon = *Instant::parse(u"2026-01-15T12:00:00Z");
    // The second argument plays the device zone. Tokyo is nine hours ahead, so noon UTC reads
    // 21:00.
    EXPECT_EQ(alias.timeAt(noon, QTimeZone("Asia/Tokyo")).time, QTime(21, 0));
    EXPECT_TRUE(ClockRegion::forCity(C::paris).zone());
}

TEST(ClockRegionTest, DeviceRegionKeepsTheCountryOnlyOnAMatchingCityOffset)
{
    // Two seasons are needed because the American offsets shift with daylight saving time.
    const Instant winter = *Instant::parse(u"2026-01-15T12:00:00Z");
    const Instant summer = *Instant::parse(u"2026-07-15T12:00:00Z");
    struct Case {
        std::optional<QString> country;
        Instant now;
        const char* localZone;
        std::optional<QString> key;
    };
    // The country survives only if the device's offset equals that of one of the country's clock
    // cities at that instant. Chicago in July is at UTC−5, which is New York's offset in January
    // but not in July, so comparing at any other time could let it through. London does match, yet
    // GB still gives no key.
    const Case cases[] = {
        {u"CN"_qs, winter, "Asia/Shanghai", u"CN"_qs},
        {u"CN"_qs, winter, "Asia/Tokyo", std::nullopt},
        {u"GB"_qs, winter, "Europe/London", std::nullopt},
        {u"US"_qs, winter, "America/New_York", u"US"_qs},
        {u"US"_qs, summer, "America/Los_Angeles", u"US"_qs},
        {u"US"_qs, summer, "America/Chicago", std::nullopt},
        {std::nullopt, winter, "Asia/Shanghai", std::nullopt},
    };
    for (const Case& c : cases) {
        const ClockRegion region =
            ClockRegion::device(c.country, c.now, {}, QTimeZone(QByteArray(c.localZone)));
        EXPECT_EQ(region.holidayKey(), c.key) << c.localZone;
        // Even a matched country sets neither zone nor city, so the region stays on the device's
        // own time.
        EXPECT_FALSE(region.zone());
        EXPECT_FALSE(region.city());
    }
}

TEST(ClockRegionTest, PlacesGetTheirZoneCityOnlyInsideItsCalendarArea)
{
    struct Case {
        const char* name;
        std::optional<DashboardLocation> place;
        // Whether the place's zone id was found in the time zone database.
        bool zone;
        std::optional<C> city;
        std::optional<QString> key;
    };
    // Sharing a zone is not enough to get its city. Manchester and Munich lie outside the calendar
    // areas of London and Berlin: Munich falls back to DE, while Manchester falls under the GB
    // rule and gets no key. The Calcutta row passes no country and its zone id is not found, yet
    // the alias still leads to Delhi and the IN calendar.
    const Case cases[] = {
        {"none", std::nullopt, false, std::nullopt, std::nullopt},
        {"central London", placeAt(51.5, -0.12, u"Europe/London"_qs, u"GB"_qs), true, C::london,
         u"GB-ENG"_qs},
        {"Manchester", placeAt(53.48, -2.24, u"Europe/London"_qs, u"GB"_qs), true, std::nullopt,
         std::nullopt},
        {"Munich", placeAt(48.14, 11.58, u"Europe/Berlin"_qs, u"DE"_qs), true, std::nullopt, u"DE"_qs},
        {"central Berlin", placeAt(52.52, 13.40, u"Europe/Berlin"_qs, u"DE"_qs), true, C::berlin,
         u"DE-BE"_qs},
        {"Calcutta alias", placeAt(22.57, 88.36, u"Asia/Calcutta"_qs), false, C::delhi, u"IN"_qs},
        {"Vienna", placeAt(48.21, 16.37, u"Europe/Vienna"_qs, u"AT"_qs), true, std::nullopt, u"AT"_qs},
    };
    for (const Case& c : cases) {
        const ClockRegion region = regionForPlace(c.place, {});
        EXPECT_EQ(region.zone().has_value(), c.zone) << c.name;
        EXPECT_EQ(region.city(), c.city) << c.name;
        EXPECT_EQ(region.holidayKey(), c.key) << c.name;
    }
}

TEST(ClockRegionTest, WorkStatusByMinuteWeekdayHolidayAndMakeupDay)
{
    // Dates are written as year, month and day in one number, followed by the English and the
    // local name. Saturday the 14th is a holiday and Saturday the 7th a working day; India has a
    // calendar without entries.
    const WorldClockHolidays holidays = holidaysFrom(R"({
        "FR": {"years": [2026], "days": [[20260314, "Saturday holiday", "Samedi férié"], [20260304, "Test day", "Jour test"]],
               "workingDays": [20260307]},
        "IN": {"years": [2026], "days": []}
    })");
    const ClockRegion paris = ClockRegion::forCity(C::paris, holidays);
    const ClockRegion delhi = ClockRegion::forCity(C::delhi, holidays);
    struct Case {
        // Points to one of the two regions above, which outlive the table.
        const ClockRegion* region;
        const char* zone;
        int day; // March 2026: the 2nd is a Monday, the 7th and 14th Saturdays
        int hour, minute;
        WorkStatus status;
    };
    // The calendar is consulted before the weekday: a holiday wins on a Wednesday or a Saturday,
    // and a make-up day turns a Saturday into a normal working day. Office hours include their
    // first minute and exclude their last, so 9:00 is working and 18:00 is after work. Delhi's
    // hours run half an hour later, from 9:30 to 18:30.
    const Case cases[] = {
        {&paris, "Europe/Paris", 2, 8, 59, WorkStatus::beforeWork},
        {&paris, "Europe/Paris", 2, 9, 0, WorkStatus::working},
        {&paris, "Europe/Paris", 2, 17, 59, WorkStatus::working},
        {&paris, "Europe/Paris", 2, 18, 0, WorkStatus::afterWork},
        {&paris, "Europe/Paris", 4, 10, 0, WorkStatus::holiday},
        {&paris, "Europe/Paris", 7, 10, 0, WorkStatus::working}, // make-up Saturday
        {&paris, "Europe/Paris", 8, 10, 0, WorkStatus::dayOff},
        {&paris, "Europe/Paris", 14, 10, 0, WorkStatus::holiday}, // a holiday on a Saturday
        {&paris, "Europe/Paris", 21, 10, 0, WorkStatus::dayOff},  // a Saturday without listing
        {&delhi, "Asia/Kolkata", 2, 9, 15, WorkStatus::beforeWork},
        {&delhi, "Asia/Kolkata", 2, 9, 29, WorkStatus::beforeWork},
        {&delhi, "Asia/Kolkata", 2, 9, 30, WorkStatus::working},
        {&delhi, "Asia/Kolkata", 2, 18, 15, WorkStatus::working},
        {&delhi, "Asia/Kolkata", 2, 18, 30, WorkStatus::afterWork},
    };
    for (const Case& c : cases) {
        const WallTime time = c.region->timeAt(instantIn(c.zone, 2026, 3, c.day, c.hour, c.minute));
        // Confirms the trip from wall time to instant and back, so that a wrong status below
        // cannot be blamed on the conversion.
        EXPECT_EQ(time.time, QTime(c.hour, c.minute));
        EXPECT_EQ(c.region->statusAt(time), c.status)
            << c.zone << " " << c.day << " " << c.hour << ":" << c.minute;
    }
    const WallTime monday = paris.timeAt(instantIn("Europe/Paris", 2026, 3, 2, 10, 0));
    EXPECT_TRUE(paris.hasHolidayData(monday));
    // The fixture has no calendar for Japan, so Tokyo has no data for a day that Paris does cover.
    EXPECT_FALSE(ClockRegion::forCity(C::tokyo, holidays).hasHolidayData(monday));
    // With holidays but no city or country there is no key to look up.
    EXPECT_FALSE(ClockRegion(holidays).holidayOn(monday));
}

TEST(ClockRegionTest, DayPhasesByMinute)
{
    const ClockRegion tokyo = ClockRegion::forCity(C::tokyo);
    struct Case {
        int hour, minute;
        ClockLight light;
    };
    // Each phase starts on its own minute: 13:29 is still noon and 13:30 is afternoon. Night is
    // split at midnight, so 23:59 is early night and 0:00 late night.
    const Case cases[] = {
        {0, 0, ClockLight::lateNight},    {4, 59, ClockLight::lateNight},   {5, 0, ClockLight::dawn},
        {6, 59, ClockLight::dawn},        {7, 0, ClockLight::morning},      {13, 29, ClockLight::noon},
        {13, 30, ClockLight::afternoon},  {17, 30, ClockLight::dusk},       {19, 29, ClockLight::dusk},
        {19, 30, ClockLight::earlyNight}, {23, 59, ClockLight::earlyNight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clockLightAt(tokyo.timeAt(instantIn("Asia/Tokyo", 2026, 3, 2, c.hour, c.minute))), c.light)
            << c.hour << ":" << c.minute;
    EXPECT_TRUE(isNightLight(ClockLight::lateNight));
    EXPECT_TRUE(isNightLight(ClockLight::earlyNight));
    EXPECT_FALSE(isNightLight(ClockLight::dusk));
}

TEST(ClockRegionTest, OffsetsAndOfficeHoursTexts)
{
    const Instant instant = *Instant::parse(u"2026-01-15T12:00:00Z");
    struct Case {
        int offsetSeconds;
        const char16_t* text;
    };
    // Negative offsets use the true minus sign U+2212, not a hyphen. The last row is −2730
    // seconds, 45 minutes and 30 seconds, which gives 00:45 and keeps its sign although the hour
    // is zero.
    const Case cases[] = {
        {9 * 3600, u"UTC+09:00"}, {-(3 * 3600 + 1800), u"UTC\u221203:30"}, {5 * 3600 + 45 * 60, u"UTC+05:45"},
        {0, u"UTC+00:00"},        {-(45 * 60 + 30), u"UTC\u221200:45"}, // seconds are cut, not rounded
    };
    for (const Case& c : cases)
        EXPECT_EQ(clockOffset(WallTime::at(instant, QTimeZone(c.offsetSeconds))), QString::fromUtf16(c.text));
    EXPECT_EQ(clockOffset(ClockRegion::forCity(C::saoPaulo).timeAt(instant)), u"UTC\u221203:00"_qs);

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The flag selects the 24-hour clock.
    EXPECT_EQ(formatClockOfficeHours(ClockRegion::forCity(C::paris), true, english),
              u"09:00 \u2013 18:00"_qs);
    EXPECT_EQ(formatClockOfficeHours(ClockRegion::forCity(C::delhi), true, english),
              u"09:30 \u2013 18:30"_qs);
    // A region without a city falls back to 9:00 to 18:00.
    EXPECT_EQ(formatClockOfficeHours(ClockRegion(), true, english), u"09:00 \u2013 18:00"_qs);
    // Seconds are dropped here as well: 21:05:59 stays at 21:05.
    EXPECT_EQ(formatClockTime(QTime(21, 5, 59), true, english), u"21:05"_qs);
    // Only the start is compared, which leaves the spacing and the day-period mark after the
    // digits open.
    EXPECT_TRUE(formatClockTime(QTime(21, 5), false, english).startsWith(u"9:05"));
    // On the 12-hour clock each time holds together: a narrow card breaks the range at the dash.
    const QString twelve = formatClockOfficeHours(ClockRegion::forCity(C::paris), false, english);
    const QStringList halves = twelve.split(u" \u2013 "_qs);
    // The dash must stand between ordinary spaces and occur once, or the split does not give two
    // times.
    ASSERT_EQ(halves.size(), 2) << twelve.toStdString();
    // Looks for the ordinary space only; a non-breaking one between digits and day period passes.
    for (const QString& half : halves)
        EXPECT_FALSE(half.contains(u' ')) << half.toStdString();

    const AppLocalizations texts = englishLocalizations();
    EXPECT_EQ(clockWorkStatusLabel(texts, WorkStatus::beforeWork), u"Before work"_qs);
    EXPECT_EQ(clockWorkStatusLabel(texts, WorkStatus::holiday), u"Public holiday"_qs);
}

} // namespace
} // namespace velk::test
