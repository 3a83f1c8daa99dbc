/*
 * Converts places to and from JSON, checks their coordinates and completes them from a weather
 * reply. Reading requires numeric coordinates and throws on mistyped text or number fields, but a
 * bad "locatedAt" or "source" is tolerated. It does not check coordinate ranges, so a caller that
 * needs a usable position has to call valid() on the result. Source names are written and
 * recognised through one function, which keeps both directions in step.
 */
#include "features/environment/domain/dashboard_location.h"

#include "core/json/json_value.h"
#include "core/json/record_fields.h"
#include "core/json/record_format_error.h"

#include <cmath>

namespace velk {

// The names are stored in records, so changing one makes older records with that name read as
// manual.
QString locationSourceName(DashboardLocationSource source)
{
    switch (source) {
    case DashboardLocationSource::manual:
        return u"manual"_qs;
    case DashboardLocationSource::device:
        return u"device"_qs;
    case DashboardLocationSource::network:
        return u"network"_qs;
    }
    return {};
}

std::optional<DashboardLocationSource> locationSourceFromName(QStringView name)
{
    // Compares with the names that locationSourceName writes, case-sensitively. A new source must
    // be added to this list too, or its own saved name will not be recognised.
    for (auto source : {DashboardLocationSource::manual, DashboardLocationSource::device,
                        DashboardLocationSource::network}) {
        if (name == locationSourceName(source))
            return source;
    }
    return std::nullopt;
}

bool DashboardLocation::valid() const
{
    // The bounds are the only test, so a default-constructed place at 0, 0 counts as valid.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
           std::fabs(longitude) <= 180;
}

DashboardLocation DashboardLocation::withForecast(const JsonValue* reply) const
{
    DashboardLocation copy = *this;
    if (!reply || reply->isNull())
        return copy;
    if (const auto zone = record::optionalText(*reply, u"timezone"))
        copy.timezone = zone;
    // Tests presence, so a known elevation of 0 is kept.
    if (!copy.elevation)
        copy.elevation = record::optionalNumber(*reply, u"elevation");
    return copy;
}

JsonValue DashboardLocation::toJson() const
{
    JsonValue json = JsonValue::object();
    json.insert(u"latitude"_qs, latitude);
    json.insert(u"longitude"_qs, longitude);
    json.insert(u"name"_qs, record::textOrNull(name));
    if (region)
        json.insert(u"region"_qs, *region);
    json.insert(u"country"_qs, record::textOrNull(country));
    json.insert(u"country_code"_qs, record::textOrNull(countryCode));
    json.insert(u"timezone"_qs, record::textOrNull(timezone));
    json.insert(u"elevation"_qs, record::numberOrNull(elevation));
    // A non-finite accuracy is left out altogether, so it reads back as none.
    if (accuracy && std::isfinite(*accuracy))
        json.insert(u"accuracy"_qs, *accuracy);
    if (locatedAt)
        json.insert(u"locatedAt"_qs, locatedAt->toIsoString());
    json.insert(u"source"_qs, locationSourceName(source));
    return json;
}

DashboardLocation DashboardLocation::fromJson(const JsonValue& json)
{
    if (!json.isObject())
        throw RecordFormatError("location is not an object");
    DashboardLocation location;
    location.latitude = record::requiredNumber(json, u"latitude");
    location.longitude = record::requiredNumber(json, u"longitude");
    location.name = record::optionalText(json, u"name");
    location.region = record::optionalText(json, u"region");
    // "region" wins over "admin1", which is looked at only when no region was read.
    if (!location.region)
        location.region = record::optionalText(json, u"admin1");
    location.country = record::optionalText(json, u"country");
    location.countryCode = record::optionalText(json, u"country_code");
    location.timezone = record::optionalText(json, u"timezone");
    location.elevation = record::optionalNumber(json, u"elevation");
    location.accuracy = record::optionalNumber(json, u"accuracy");
    if (const auto text = json[u"locatedAt"].asString())
        location.locatedAt = Instant::parse(*text);
    // An unknown name becomes manual; a missing or non-text source keeps the field's default,
    // which is also manual.
    if (const auto name = json[u"source"].asString())
        location.source = locationSourceFromName(*name).value_or(DashboardLocationSource::manual);
    return location;
}

} // namespace velk
