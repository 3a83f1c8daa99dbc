/*
 * Writes weather snapshots as JSON and reads them back. A snapshot hands its forecast, and the
 * forecast its days, to their own toJson and read functions, so each level defines its own shape.
 * Reading is strict about the core and lenient about the extras: a missing location object or a
 * mistyped temperature, humidity or air-quality value throws, while an unreadable metric, forecast
 * day or timestamp is dropped and the rest still loads. The day and metric readers also serve the
 * weather service's replies, so a change to their rules affects both sources.
 */
#include "features/environment/domain/dashboard_environment.h"

#include "core/json/json_value.h"
#include "core/json/record_fields.h"
#include "core/json/record_format_error.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace velk {

namespace {

std::optional<Instant> instantField(const JsonValue& object, QStringView key)
{
    if (const auto text = object[key].asString())
        return Instant::parse(*text);
    return std::nullopt;
}

// The range is tested before narrowing, so 3000000000 gives none instead of a wrapped number.
std::optional<int> intField(const JsonValue& object, QStringView key)
{
    const auto number = object[key].asInteger();
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

} // namespace

// These texts are request variables, reply keys and stored keys at once. Changing one makes values
// already saved under the old text unreadable.
QString weatherMetricVariable(DashboardWeatherMetric metric)
{
    switch (metric) {
    case DashboardWeatherMetric::feelsLike:
        return u"apparent_temperature"_qs;
    case DashboardWeatherMetric::wind:
        return u"wind_speed_10m"_qs;
    case DashboardWeatherMetric::windDirection:
        return u"wind_direction_10m"_qs;
    case DashboardWeatherMetric::gusts:
        return u"wind_gusts_10m"_qs;
    case DashboardWeatherMetric::pressure:
        return u"surface_pressure"_qs;
    case DashboardWeatherMetric::precipitation:
        return u"precipitation"_qs;
    case DashboardWeatherMetric::clouds:
        return u"cloud_cover"_qs;
    case DashboardWeatherMetric::visibility:
        return u"visibility"_qs;
    case DashboardWeatherMetric::weatherCode:
        return u"weather_code"_qs;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new member lacks a case.
    return {};
}

WeatherMetrics readWeatherMetrics(const JsonValue& value)
{
    WeatherMetrics metrics;
    if (!value.isObject())
        return metrics;
    // Looks up the known metrics instead of walking the object, so other keys in a reply, such as
    // "temperature_2m", are ignored.
    for (DashboardWeatherMetric metric : allWeatherMetrics) {
        const auto number = value[weatherMetricVariable(metric)].asDouble();
        if (number && std::isfinite(*number))
            metrics.insert(metric, *number);
    }
    return metrics;
}

JsonValue DashboardForecastDay::toJson() const
{
    return JsonValue::object({
        {u"date"_qs, date.toString(Qt::ISODate)},
        {u"low"_qs, low},
        {u"high"_qs, high},
        {u"weatherCode"_qs, weatherCode ? JsonValue(*weatherCode) : JsonValue()},
    });
}

std::optional<DashboardForecastDay> DashboardForecastDay::read(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto dateText = value[u"date"].asString();
    const auto low = value[u"low"].asDouble();
    const auto high = value[u"high"].asDouble();
    // The finite tests are needed beside the comparison: any comparison with NaN is false, so NaN
    // would pass the low-above-high test. Equal values are accepted: 4 and 4 read, 5 and 4 do not.
    if (!dateText || !low || !high || !std::isfinite(*low) || !std::isfinite(*high) || *low > *high)
        return std::nullopt;
    // Only the exact year-month-day form of a day that exists.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"\\d{4}-\\d{2}-\\d{2}"_qs));
    // The anchored pattern must match the whole text, so a day followed by a time is refused even
    // though Qt's ISO parsing may accept it.
    if (!pattern.match(*dateText).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(*dateText, Qt::ISODate);
    // The pattern checks digits only. A 30th of February matches it but gives an invalid date
    // here, and the round trip ensures that the stored text is reproduced exactly.
    if (!date.isValid() || date.toString(Qt::ISODate) != *dateText)
        return std::nullopt;
    // A missing or unusable weather code does not cost the day; the code is just none.
    return DashboardForecastDay{date, *low, *high, intField(value, u"weatherCode")};
}

JsonValue DashboardWeatherForecast::toJson() const
{
    JsonValue dayArray = JsonValue::array();
    for (const DashboardForecastDay& day : days)
        dayArray.append(day.toJson());
    return JsonValue::object({{u"days"_qs, dayArray}, {u"updatedAt"_qs, updatedAt.toIsoString()}});
}

std::optional<DashboardWeatherForecast> DashboardWeatherForecast::read(const JsonValue& value)
{
    if (!value.isObject() || !value[u"days"].isArray())
        return std::nullopt;
    const auto updatedAt = instantField(value, u"updatedAt");
    if (!updatedAt)
        return std::nullopt;
    DashboardWeatherForecast forecast{{}, *updatedAt};
    for (const JsonValue& element : value[u"days"].values()) {
        // An unreadable day is skipped and the others keep their order: three entries with a
        // broken second one give a forecast of two days.
        if (auto day = DashboardForecastDay::read(element))
            forecast.days.append(*day);
    }
    // A forecast without days must not get through, because hasConditions tests only whether a
    // forecast is present.
    if (forecast.days.isEmpty())
        return std::nullopt;
    return forecast;
}

bool DashboardEnvironment::hasConditions() const
{
    // Tests presence, not value, so a temperature of 0 counts. The location and updatedAt do not
    // count, as they say nothing about the weather.
    return temperature || humidity || aqi || !metrics.isEmpty() || forecast;
}

DashboardEnvironment
DashboardEnvironment::atLocation(const DashboardLocation& place,
                                 const std::optional<DashboardWeatherForecast>& fallbackForecast) const
{
    // The readings and updatedAt are carried over unchanged, so they still describe the original
    // snapshot, not a new measurement at the new place.
    DashboardEnvironment copy = *this;
    copy.location = place;
    if (!copy.forecast)
        copy.forecast = fallbackForecast;
    return copy;
}

JsonValue DashboardEnvironment::toJson() const
{
    JsonValue json = JsonValue::object();
    json.insert(u"location"_qs, location.toJson());
    json.insert(u"temperature"_qs, record::numberOrNull(temperature));
    json.insert(u"humidity"_qs, record::numberOrNull(humidity));
    json.insert(u"aqi"_qs, aqi ? JsonValue(*aqi) : JsonValue());
    if (!metrics.isEmpty()) {
        JsonValue values = JsonValue::object();
        for (auto it = metrics.cbegin(); it != metrics.cend(); ++it) {
            // The map type does not enforce finite values, and JSON has no number for NaN or
            // infinity, so such entries are left out. If none remain, "metrics" is an empty
            // object, which reads back as an empty map.
            if (std::isfinite(it.value()))
                values.insert(weatherMetricVariable(it.key()), it.value());
        }
        json.insert(u"metrics"_qs, values);
    }
    if (forecast)
        json.insert(u"forecast"_qs, forecast->toJson());
    json.insert(u"updatedAt"_qs, updatedAt ? JsonValue(updatedAt->toIsoString()) : JsonValue());
    return json;
}

DashboardEnvironment DashboardEnvironment::fromJson(const JsonValue& json)
{
    if (!json.isObject())
        throw RecordFormatError("environment is not an object");
    const JsonValue* place = json.find(u"location");
    if (!place || !place->isObject())
        throw RecordFormatError("environment has no location");
    DashboardEnvironment environment(DashboardLocation::fromJson(*place));
    environment.temperature = record::optionalNumber(json, u"temperature");
    environment.humidity = record::optionalNumber(json, u"humidity");
    // Whole index points, halves away from zero; a value past any index reads as none.
    if (const auto aqi = record::optionalNumber(json, u"aqi"); aqi && std::fabs(*aqi) < 1e15)
        environment.aqi = qint64(std::round(*aqi));
    // Unlike the fields above, these three do not reject the record: what cannot be read becomes
    // an empty map or none.
    environment.metrics = readWeatherMetrics(json[u"metrics"]);
    environment.forecast = DashboardWeatherForecast::read(json[u"forecast"]);
    environment.updatedAt = instantField(json, u"updatedAt");
    return environment;
}

} // namespace velk
