/*
 * Keeps the fixed facts of the clock cities in one table and finds a city from a zone id. The
 * accessors index the table by enum value, while the zone lookup first replaces older zone names
 * and then scans the rows. Stored clock slots and the device's own zone both pass through that
 * lookup, so an alias added to canonicalZone serves both. The table and the city lists are
 * function-local statics, built on first use and constant from then on.
 */
#include "features/toolbox/domain/clock/world_clock_city.h"

#include "core/json/json_value.h"
#include "features/toolbox/domain/clock/zone_database.h"

#include <array>

namespace velk {

namespace {

// Coordinates are latitude, then longitude. Office times are minutes after midnight, so Delhi's
// 570 to 1110 is 09:30 to 18:30. A null calendarArea means the city has no area calendar, and
// ClockRegion then turns to a country code.
struct CityEntry {
    WorldClockCity city;
    const char* name;
    const char* zoneId;
    const char* countryCode;
    GeoPoint coordinates;
    const char* calendarArea;
    int officeStart;
    int officeEnd;
};

const std::array<CityEntry, worldClockCityCount>& cityTable()
{
    using C = WorldClockCity;
    // Sized by its rows: a row left out fails to compile instead of leaving a blank entry.
    static const auto table = std::to_array<CityEntry>({
        {C::newYork, "newYork", "America/New_York", "US", {40.7519, -73.982}, nullptr, 540, 1080},
        {C::sanFrancisco,
         "sanFrancisco",
         "America/Los_Angeles",
         "US",
         {37.7692, -122.4172},
         nullptr,
         540,
         1080},
        {C::london, "london", "Europe/London", "GB", {51.5019, -0.1187}, "GB-ENG", 540, 1080},
        {C::berlin, "berlin", "Europe/Berlin", "DE", {52.5238, 13.3996}, "DE-BE", 540, 1080},
        {C::paris, "paris", "Europe/Paris", "FR", {48.8686, 2.3314}, nullptr, 540, 1080},
        {C::dubai, "dubai", "Asia/Dubai", "AE", {25.2319, 55.278}, nullptr, 540, 1080},
        {C::delhi, "delhi", "Asia/Kolkata", "IN", {28.6719, 77.2281}, nullptr, 570, 1110},
        {C::beijing, "beijing", "Asia/Shanghai", "CN", {39.9308, 116.3863}, nullptr, 540, 1080},
        {C::tokyo, "tokyo", "Asia/Tokyo", "JP", {35.687, 139.7495}, nullptr, 540, 1080},
        {C::seoul, "seoul", "Asia/Seoul", "KR", {37.5683, 126.9978}, nullptr, 540, 1080},
        {C::saoPaulo, "saoPaulo", "America/Sao_Paulo", "BR", {-23.5567, -46.627}, "BR-SP", 540, 1080},
    });
    return table;
}

// Relies on the rows standing in the order of the enum values, counted from 0. A row out of place
// would give one city another's data, and the size check in cityTable would not notice.
const CityEntry& entry(WorldClockCity city)
{
    return cityTable()[static_cast<std::size_t>(city)];
}

// Older names of the cities' zones that stored records or located places may still carry.
QStringView canonicalZone(QStringView zoneId)
{
    if (zoneId == u"Asia/Chongqing" || zoneId == u"Asia/Chungking" || zoneId == u"PRC")
        return u"Asia/Shanghai";
    if (zoneId == u"Asia/Calcutta")
        return u"Asia/Kolkata";
    if (zoneId == u"GB" || zoneId == u"GB-Eire")
        return u"Europe/London";
    if (zoneId == u"Japan")
        return u"Asia/Tokyo";
    if (zoneId == u"US/Eastern")
        return u"America/New_York";
    if (zoneId == u"US/Pacific")
        return u"America/Los_Angeles";
    // This is the caller's own view, so the result must not outlive the text passed in.
    return zoneId;
}

struct AreaBox {
    double latitudeFrom, latitudeTo, longitudeFrom, longitudeTo;
};

// The cities with a box are the ones with a calendarArea in the table, and the two must stay in
// step. An area without a box would make matchesCalendarArea accept every place, and the whole
// zone would get that city's calendar.
std::optional<AreaBox> calendarAreaBox(WorldClockCity city)
{
    switch (city) {
    case WorldClockCity::london:
        return AreaBox{51.25, 51.72, -0.55, 0.36};
    case WorldClockCity::berlin:
        return AreaBox{52.34, 52.68, 13.09, 13.77};
    case WorldClockCity::saoPaulo:
        return AreaBox{-24.02, -23.15, -47.0, -46.12};
    default:
        return std::nullopt;
    }
}

} // namespace

const std::array<WorldClockCity, worldClockCityCount>& allWorldClockCities()
{
    // Filled from the table, so a reordered or replaced row shows up here without a second list to
    // maintain.
    static const std::array<WorldClockCity, worldClockCityCount> cities = [] {
        std::array<WorldClockCity, worldClockCityCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = cityTable()[i].city;
        return all;
    }();
    return cities;
}

// The length of this list is also the number of slots restoreClockCities returns.
const QList<WorldClockCity>& defaultClockCities()
{
    static const QList<WorldClockCity> cities{WorldClockCity::newYork, WorldClockCity::london,
                                              WorldClockCity::tokyo, WorldClockCity::beijing};
    return cities;
}

QString cityName(WorldClockCity city)
{
    return QString::fromLatin1(entry(city).name);
}

QString cityZoneId(WorldClockCity city)
{
    return QString::fromLatin1(entry(city).zoneId);
}

QString cityCountryCode(WorldClockCity city)
{
    return QString::fromLatin1(entry(city).countryCode);
}

GeoPoint cityCoordinates(WorldClockCity city)
{
    return entry(city).coordinates;
}

std::optional<QString> cityCalendarArea(WorldClockCity city)
{
    if (const char* area = entry(city).calendarArea)
        return QString::fromLatin1(area);
    return std::nullopt;
}

int cityOfficeStartMinute(WorldClockCity city)
{
    return entry(city).officeStart;
}

int cityOfficeEndMinute(WorldClockCity city)
{
    return entry(city).officeEnd;
}

std::optional<WorldClockCity> cityForZone(QStringView zoneId)
{
    const QStringView canonical = canonicalZone(zoneId);
    for (const CityEntry& e : cityTable()) {
        // Whole ids are compared with case, so "europe/paris" finds no city.
        if (canonical == QLatin1StringView(e.zoneId))
            return e.city;
    }
    return std::nullopt;
}

// A QString converts equally well to a view and to an optional, so without this exact match a call
// with a QString would be ambiguous.
std::optional<WorldClockCity> cityForZone(const QString& zoneId)
{
    return cityForZone(QStringView(zoneId));
}

std::optional<WorldClockCity> cityForZone(const std::optional<QString>& zoneId)
{
    return zoneId ? cityForZone(QStringView(*zoneId)) : std::nullopt;
}

// Slots are stored as zone ids and matched by position. An entry that cannot be read keeps that
// position's default, and entries past the last slot are ignored. Stored ["Europe/Paris", "x"]
// gives paris, london, tokyo, beijing. Nothing stops two slots from holding the same city.
QList<WorldClockCity> restoreClockCities(const JsonValue* stored)
{
    QList<WorldClockCity> clockSlots = defaultClockCities();
    if (!stored || !stored->isArray())
        return clockSlots;
    for (qsizetype i = 0; i < clockSlots.size() && i < stored->size(); ++i) {
        if (const auto text = stored->at(i).asString()) {
            if (const auto city = cityForZone(QStringView(*text)))
                clockSlots[i] = *city;
        }
    }
    return clockSlots;
}

QList<WorldClockCity> restoreClockCities(const JsonValue& stored)
{
    return restoreClockCities(&stored);
}

// A given systemZone is final: when it names no clock city, deviceZone is not tried. Without it
// the local zone's abbreviation is looked up first; one such as "CET" matches no city, and then
// deviceZone gets its turn.
std::optional<WorldClockCity> cityForDeviceTime(const Instant& now, const std::optional<QString>& deviceZone,
                                                const std::optional<QString>& systemZone,
                                                const QTimeZone& localZone)
{
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(now.millisecondsSinceEpoch(), Qt::UTC);
    const QString zoneName = systemZone ? *systemZone : localZone.abbreviation(moment);
    std::optional<WorldClockCity> city = cityForZone(zoneName);
    if (!city && !systemZone && deviceZone)
        city = cityForZone(*deviceZone);
    if (!city)
        return std::nullopt;
    const auto cityZone = ZoneDatabase::zone(cityZoneId(*city));
    // A matching name is not enough, the clocks must agree as well. If the name leads to Berlin in
    // winter, at +3600 seconds, while localZone stands at 0, no city is returned. Both offsets are
    // taken at the same moment, so daylight saving time counts on both sides.
    if (!cityZone || cityZone->offsetFromUtc(moment) != localZone.offsetFromUtc(moment))
        return std::nullopt;
    return city;
}

bool matchesCalendarArea(WorldClockCity city, double latitude, double longitude)
{
    const auto box = calendarAreaBox(city);
    // Without a box the coordinates are not looked at, so Mumbai passes for Delhi through their
    // shared zone. With one, the edges count as inside; Munich at latitude 48.1 lies south of
    // Berlin's 52.34 and is refused.
    if (!box)
        return true;
    // Comparisons with NaN are false, so a value that is not a number never matches.
    return latitude >= box->latitudeFrom && latitude <= box->latitudeTo && longitude >= box->longitudeFrom &&
           longitude <= box->longitudeTo;
}

} // namespace velk
