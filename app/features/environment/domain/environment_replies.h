#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"
#include "features/environment/domain/dashboard_environment.h"

#include <QList>

#include <optional>

namespace velk {

// Readers of the weather, air-quality, place-search and IP-lookup replies. They never trust the
// reply's shape: a wrong type either gives none or throws RecordFormatError, as each one says.

// The days of the forecast reply's "daily" object, in the order of its "time" array; days that do
// not read (missing values, low above high, a date that does not exist) are left out.
QList<DashboardForecastDay> forecastDays(const JsonValue& forecastReply);

// The snapshot at `location` from the two replies (none where a request failed), taken at `now`.
// Throws RecordFormatError when a reply is not an object, its "current" is not an object, or
// "temperature_2m", "relative_humidity_2m", "us_aqi", "timezone" or "elevation" has the wrong type.
DashboardEnvironment readConditions(const DashboardLocation& location,
                                    const std::optional<JsonValue>& forecastReply,
                                    const std::optional<JsonValue>& airQualityReply, const Instant& now);

// The valid places of a place-search reply, in reply order, all with source manual. No
// "results" (or null) is an empty list. Throws RecordFormatError when "results" is not an array or
// a result object lacks numeric coordinates or holds a field of the wrong type.
QList<DashboardLocation> readPlaceSearch(const JsonValue& reply);

// The place of an IP-lookup reply, or none unless "success" is exactly true and the coordinates
// are numbers that make a valid place.
std::optional<DashboardLocation> readIpLookup(const JsonValue& reply);

} // namespace velk
