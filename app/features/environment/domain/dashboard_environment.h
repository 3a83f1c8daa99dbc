#pragma once

#include "core/time/instant.h"
#include "features/environment/domain/dashboard_location.h"

#include <QDate>
#include <QList>
#include <QMap>

#include <array>
#include <optional>

namespace velk {

class JsonValue;

// Extra current-weather values, keyed in storage by the weather service's variable names.
enum class DashboardWeatherMetric {
    feelsLike,
    wind,
    windDirection,
    gusts,
    pressure,
    precipitation,
    clouds,
    visibility,
    weatherCode,
};

inline constexpr std::array<DashboardWeatherMetric, 9> allWeatherMetrics{
    DashboardWeatherMetric::feelsLike,     DashboardWeatherMetric::wind,
    DashboardWeatherMetric::windDirection, DashboardWeatherMetric::gusts,
    DashboardWeatherMetric::pressure,      DashboardWeatherMetric::precipitation,
    DashboardWeatherMetric::clouds,        DashboardWeatherMetric::visibility,
    DashboardWeatherMetric::weatherCode};

// The service variable, e.g. "wind_speed_10m".
QString weatherMetricVariable(DashboardWeatherMetric metric);

// Finite values only; iterates in member order.
using WeatherMetrics = QMap<DashboardWeatherMetric, double>;

// Each metric whose variable maps to a finite number; anything else gives no entry. Reads both
// the service's "current" object and the stored "metrics" object.
WeatherMetrics readWeatherMetrics(const JsonValue& value);

// One day of the forecast.
struct DashboardForecastDay {
    QDate date; // the day, read as 00:00 UTC
    double low = 0;
    double high = 0;
    std::optional<int> weatherCode;

    JsonValue toJson() const;
    // None for anything malformed: a day that does not exist, low above high, ...
    static std::optional<DashboardForecastDay> read(const JsonValue& value);

    friend bool operator==(const DashboardForecastDay&, const DashboardForecastDay&) = default;
};

struct DashboardWeatherForecast {
    QList<DashboardForecastDay> days;
    Instant updatedAt;

    JsonValue toJson() const;
    // None unless "updatedAt" parses and at least one day reads.
    static std::optional<DashboardWeatherForecast> read(const JsonValue& value);

    friend bool operator==(const DashboardWeatherForecast&, const DashboardWeatherForecast&) = default;
};

// The weather snapshot taken at a place.
struct DashboardEnvironment {
    DashboardLocation location;
    std::optional<double> temperature;
    std::optional<double> humidity;
    std::optional<qint64> aqi;
    WeatherMetrics metrics;
    std::optional<DashboardWeatherForecast> forecast;
    std::optional<Instant> updatedAt;

    DashboardEnvironment() = default;
    // A snapshot that only knows its place.
    explicit DashboardEnvironment(DashboardLocation place) : location(std::move(place)) {}

    bool hasConditions() const;
    // The place replaced; the forecast kept, or the fallback when there is none.
    DashboardEnvironment
    atLocation(const DashboardLocation& place,
               const std::optional<DashboardWeatherForecast>& fallbackForecast = {}) const;

    // "location", "temperature", "humidity", "aqi", "metrics" (only when any), "forecast" (only
    // when present), "updatedAt".
    JsonValue toJson() const;
    // Throws RecordFormatError when "location" is missing or unreadable, or "temperature",
    // "humidity" or "aqi" is not a number or null.
    static DashboardEnvironment fromJson(const JsonValue& json);

    friend bool operator==(const DashboardEnvironment&, const DashboardEnvironment&) = default;
};

} // namespace velk
