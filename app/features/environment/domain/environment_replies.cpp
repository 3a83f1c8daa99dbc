/*
 * Turns parsed service replies into places and weather snapshots. A snapshot is put together from
 * two independent replies, so either may be absent and the other still contributes its readings.
 * Malformed current values throw, while a bad forecast day is dropped and an unusable IP lookup
 * gives none. Places from a search or an IP lookup are passed on only after valid() accepts their
 * coordinates.
 */
#include "features/environment/domain/environment_replies.h"

#include "core/json/record_fields.h"
#include "core/json/record_format_error.h"

#include <cmath>

namespace velk {

namespace {

// Treats null like a missing key. The pointer refers into the object and must not outlive it.
const JsonValue* presentReplyMember(const JsonValue& object, const char* key)
{
    const JsonValue* value = object.find(key);
    return value && !value->isNull() ? value : nullptr;
}

JsonValue forecastDailyEntry(const JsonValue& daily, const char* key, qsizetype index)
{
    const JsonValue* list = daily.find(key);
    // The daily arrays run in parallel with "time" but may be shorter; a gap becomes null. For a
    // temperature that drops the day, for a weather code it only leaves the code unset.
    if (!list || !list->isArray() || list->size() < index + 1)
        return JsonValue();
    return list->at(index);
}

// The reply's "current" object; none when the reply or the key is missing.
const JsonValue* replyCurrentObject(const std::optional<JsonValue>& reply)
{
    if (!reply)
        return nullptr;
    if (!reply->isObject())
        throw RecordFormatError("environment reply is not an object");
    const JsonValue* current = reply->find("current");
    if (!current)
        return nullptr;
    // A null "current" is not taken as missing: it gets here and throws.
    if (!current->isObject())
        throw RecordFormatError("environment reply's current values are not an object");
    return current;
}

// A text field that counts: a text that is not blank, trimmed.
std::optional<QString> ipLookupText(const JsonValue& object, const char* key)
{
    // A value of another type counts as none here, where record::optionalText would throw.
    const auto text = object[key].asString();
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

QList<DashboardForecastDay> forecastDays(const JsonValue& forecastReply)
{
    QList<DashboardForecastDay> days;
    const JsonValue& daily = forecastReply["daily"];
    if (!daily.isObject())
        return days;
    const JsonValue& time = daily["time"];
    if (!time.isArray())
        return days;
    for (qsizetype i = 0; i < time.size(); ++i) {
        // Rebuilds each day in the stored form so that DashboardForecastDay::read applies the same
        // checks to replies and records. With three times but two minimum temperatures, the third
        // day gets a null low and is left out, giving two days.
        const JsonValue day = JsonValue::object({
            {u"date"_qs, time.at(i)},
            {u"low"_qs, forecastDailyEntry(daily, "temperature_2m_min", i)},
            {u"high"_qs, forecastDailyEntry(daily, "temperature_2m_max", i)},
            {u"weatherCode"_qs, forecastDailyEntry(daily, "weather_code", i)},
        });
        if (auto read = DashboardForecastDay::read(day))
            days.append(*read);
    }
    return days;
}

DashboardEnvironment readConditions(const DashboardLocation& location,
                                    const std::optional<JsonValue>& forecastReply,
                                    const std::optional<JsonValue>& airQualityReply, const Instant& now)
{
    DashboardEnvironment environment;
    if (const JsonValue* current = replyCurrentObject(forecastReply)) {
        environment.temperature = record::optionalNumber(*current, u"temperature_2m");
        environment.humidity = record::optionalNumber(*current, u"relative_humidity_2m");
        environment.metrics = readWeatherMetrics(*current);
    }
    if (const JsonValue* current = replyCurrentObject(airQualityReply)) {
        // Rounded half away from zero; a magnitude past what an index can be is not one.
        if (const auto aqi = record::optionalNumber(*current, u"us_aqi"); aqi && std::fabs(*aqi) < 1e15)
            environment.aqi = qint64(std::round(*aqi));
    }
    // replyCurrentObject has already thrown for a forecast reply that is not an object, so
    // forecastDays is given an object.
    const QList<DashboardForecastDay> days =
        forecastReply ? forecastDays(*forecastReply) : QList<DashboardForecastDay>();
    // An empty list is not stored, because hasConditions would count the forecast as present.
    if (!days.isEmpty())
        environment.forecast = DashboardWeatherForecast{days, now};

    // The place is completed from one reply only. The air-quality reply is used just when there is
    // no forecast reply, not to fill gaps the forecast reply leaves.
    if (forecastReply)
        environment.location = location.withForecast(&*forecastReply);
    else if (airQualityReply)
        environment.location = location.withForecast(&*airQualityReply);
    else
        environment.location = location;

    // Has to follow the assignments above, since it looks at their results. Without any reading,
    // updatedAt stays none even if replies arrived.
    if (environment.hasConditions())
        environment.updatedAt = now;
    return environment;
}

QList<DashboardLocation> readPlaceSearch(const JsonValue& reply)
{
    QList<DashboardLocation> places;
    const JsonValue* results = presentReplyMember(reply, "results");
    if (!results)
        return places;
    if (!results->isArray())
        throw RecordFormatError("place search results are not a list");
    for (const JsonValue& result : results->values()) {
        // An entry that is not an object is skipped, but an object with a bad field makes fromJson
        // throw, which loses the whole list.
        if (!result.isObject())
            continue;
        DashboardLocation place = DashboardLocation::fromJson(result);
        place.source = DashboardLocationSource::manual;
        // fromJson accepts any number as a coordinate, so a latitude of 95 is dropped here.
        if (place.valid())
            places.append(place);
    }
    return places;
}

std::optional<DashboardLocation> readIpLookup(const JsonValue& reply)
{
    // Comparing with an optional true makes a missing, false or non-boolean "success" fail alike.
    if (reply["success"].asBool() != std::optional<bool>(true))
        return std::nullopt;
    const auto latitude = reply["latitude"].asDouble();
    const auto longitude = reply["longitude"].asDouble();
    if (!latitude || !longitude)
        return std::nullopt;
    DashboardLocation place;
    place.latitude = *latitude;
    place.longitude = *longitude;
    const auto city = ipLookupText(reply, "city");
    place.region = ipLookupText(reply, "region");
    // Without a city the region also serves as the name; without either, the name stays none.
    place.name = city ? city : place.region;
    place.country = ipLookupText(reply, "country");
    place.countryCode = ipLookupText(reply, "country_code");
    // A "timezone" that is not an object leaves the zone unset and the place is still used.
    if (const JsonValue& zone = reply["timezone"]; zone.isObject())
        place.timezone = ipLookupText(zone, "id");
    place.source = DashboardLocationSource::network;
    if (!place.valid())
        return std::nullopt;
    return place;
}

} // namespace velk
