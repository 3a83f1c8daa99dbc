#pragma once

#include "core/time/instant.h"

#include <QString>

#include <optional>

namespace velk {

class JsonValue;

// How a place was obtained; stored by member name.
enum class DashboardLocationSource { manual, device, network };

QString locationSourceName(DashboardLocationSource source);
std::optional<DashboardLocationSource> locationSourceFromName(QStringView name);

// A located or chosen place.
struct DashboardLocation {
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> name;
    std::optional<QString> region;
    std::optional<QString> country;
    std::optional<QString> countryCode;
    std::optional<QString> timezone;
    std::optional<double> elevation;
    std::optional<double> accuracy;
    std::optional<Instant> locatedAt;
    DashboardLocationSource source = DashboardLocationSource::manual;

    // Finite coordinates within ±90 and ±180, bounds included. Readers do not test this.
    bool valid() const;

    // A copy that takes the reply's "timezone" when it has one, and its "elevation" only when
    // this place has none; a null or absent reply changes nothing. Throws RecordFormatError when
    // either value has the wrong type.
    DashboardLocation withForecast(const JsonValue* reply) const;

    // "latitude", "longitude", "name", "region" (only when set), "country", "country_code",
    // "timezone", "elevation", "accuracy" and "locatedAt" (only when set), "source".
    JsonValue toJson() const;
    // Throws RecordFormatError when a coordinate is missing or not a number, or a text or
    // number field holds another type. Also reads a place-search entry ("admin1" as region).
    static DashboardLocation fromJson(const JsonValue& json);

    friend bool operator==(const DashboardLocation&, const DashboardLocation&) = default;
};

} // namespace velk
