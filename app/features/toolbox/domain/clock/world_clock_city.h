#pragma once

#include "core/time/instant.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

namespace velk {

class JsonValue;

// The eleven cities the world clock knows; declaration order is the order of every city list.
enum class WorldClockCity {
    newYork,
    sanFrancisco,
    london,
    berlin,
    paris,
    dubai,
    delhi,
    beijing,
    tokyo,
    seoul,
    saoPaulo,
};

inline constexpr int worldClockCityCount = 11;

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

const std::array<WorldClockCity, worldClockCityCount>& allWorldClockCities();
// The four clock slots' defaults: newYork, london, tokyo, beijing.
const QList<WorldClockCity>& defaultClockCities();

QString cityName(WorldClockCity city);
// The IANA zone id; a city is stored as this text.
QString cityZoneId(WorldClockCity city);
QString cityCountryCode(WorldClockCity city);
GeoPoint cityCoordinates(WorldClockCity city);
// The subdivision whose holiday calendar replaces the country's (London, Berlin, São Paulo).
std::optional<QString> cityCalendarArea(WorldClockCity city);
int cityOfficeStartMinute(WorldClockCity city);
int cityOfficeEndMinute(WorldClockCity city);

// The city of a zone id or one of its listed aliases (case-sensitive); none for any other id,
// even one with the same offset.
std::optional<WorldClockCity> cityForZone(QStringView zoneId);
std::optional<WorldClockCity> cityForZone(const QString& zoneId);
std::optional<WorldClockCity> cityForZone(const std::optional<QString>& zoneId);

// The four clock slots from a stored "clockZones" value: slot i takes entry i when it is text
// naming a city, else the slot's default. Never fails.
QList<WorldClockCity> restoreClockCities(const JsonValue* stored);
QList<WorldClockCity> restoreClockCities(const JsonValue& stored);

// The clock city the device is in: the city of `systemZone` when given, else of the platform's
// name for the local zone (an abbreviation such as "CET", which names no city) or of
// `deviceZone`, the zone of the located place; and only when that city's offset now equals the
// device's own offset.
std::optional<WorldClockCity> cityForDeviceTime(const Instant& now, const std::optional<QString>& deviceZone,
                                                const std::optional<QString>& systemZone,
                                                const QTimeZone& localZone = QTimeZone::systemTimeZone());

// Whether a place lies inside the area of the city's regional holiday calendar (bounds
// included); cities without such a calendar match any place.
bool matchesCalendarArea(WorldClockCity city, double latitude, double longitude);

} // namespace velk
