/*
 * Builds the request addresses for the forecast, air-quality, place-search and IP-lookup services;
 * nothing is sent from here. Each builder lists its key-value pairs in order and passes them, with
 * a service base and a path, to one function that encodes and joins them. The variables requested
 * must match the keys that the reply readers look up, so the two have to change together.
 */
#include "features/environment/domain/environment_queries.h"

#include "features/environment/domain/dashboard_environment.h"

#include <QStringList>

#include <utility>

namespace velk {

namespace {

using EnvironmentQueryPairs = QList<std::pair<QString, QString>>;

// Only the scheme and authority of the base survive; its own path, query and fragment are dropped.
// The path is appended unencoded, so it must start with a slash and hold only URL-ready
// characters.
QUrl environmentAddress(const QUrl& base, const QString& path, const EnvironmentQueryPairs& query)
{
    QByteArray text = base.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::StripTrailingSlash);
    text += path.toUtf8();
    // The first pair follows "?" and later ones "&", so a=1 and b=2 give "?a=1&b=2".
    char separator = '?';
    for (const auto& [key, value] : query) {
        text += separator;
        text += encodeUriComponent(key);
        text += '=';
        text += encodeUriComponent(value);
        separator = '&';
    }
    // The text is already percent-encoded and is parsed as such, so an encoded comma stays "%2C".
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

EnvironmentQueryPairs environmentBaseQuery(double latitude, double longitude)
{
    return {{u"latitude"_qs, fixedCoordinate(latitude)},
            {u"longitude"_qs, fixedCoordinate(longitude)},
            {u"timezone"_qs, u"auto"_qs}};
}

} // namespace

EnvironmentServiceBases EnvironmentServiceBases::standard()
{
    return {QUrl(u"https://api.open-meteo.com"_qs), QUrl(u"https://air-quality-api.open-meteo.com"_qs),
            QUrl(u"https://geocoding-api.open-meteo.com"_qs), QUrl(u"https://ipwho.is"_qs)};
}

EnvironmentServiceBases EnvironmentServiceBases::allAt(const QUrl& origin)
{
    return {origin, origin, origin, origin};
}

QByteArray encodeUriComponent(const QString& value)
{
    // QUrl leaves letters, digits and "-._~" alone by itself; the second argument adds the other
    // characters to keep.
    return QUrl::toPercentEncoding(value, "!~*'()");
}

QString fixedCoordinate(double degrees)
{
    // -33.8688 becomes "-33.87". Two decimals are steps of about 1.1 km in latitude, so requests
    // carry a rounded position.
    return QString::number(degrees, 'f', 2);
}

QString ipLookupLanguage(const QString& languageKey)
{
    // Keys are matched whole: both Chinese keys give "zh-CN", while a key such as "de-AT" matches
    // nothing below and ends as "en".
    if (languageKey == u"zh" || languageKey == u"zh-Hant")
        return u"zh-CN"_qs;
    if (languageKey == u"pt")
        return u"pt-BR"_qs;
    static const QStringList same{u"de"_qs, u"es"_qs, u"fr"_qs, u"ja"_qs, u"ru"_qs};
    if (same.contains(languageKey))
        return languageKey;
    return u"en"_qs;
}

QUrl forecastUri(const EnvironmentServiceBases& bases, double latitude, double longitude)
{
    QStringList current{u"temperature_2m"_qs, u"relative_humidity_2m"_qs};
    // Uses the same list as readWeatherMetrics, so a metric added there is both requested and
    // read.
    for (const auto metric : allWeatherMetrics)
        current.append(weatherMetricVariable(metric));
    EnvironmentQueryPairs query = environmentBaseQuery(latitude, longitude);
    query.append({u"current"_qs, current.join(u',')});
    // forecastDays reads these three arrays by the same names.
    query.append({u"daily"_qs, u"weather_code,temperature_2m_min,temperature_2m_max"_qs});
    query.append({u"forecast_days"_qs, u"3"_qs});
    return environmentAddress(bases.forecast, u"/v1/forecast"_qs, query);
}

QUrl airQualityUri(const EnvironmentServiceBases& bases, double latitude, double longitude)
{
    EnvironmentQueryPairs query = environmentBaseQuery(latitude, longitude);
    query.append({u"current"_qs, u"us_aqi"_qs});
    return environmentAddress(bases.airQuality, u"/v1/air-quality"_qs, query);
}

QUrl placeSearchUri(const EnvironmentServiceBases& bases, const QString& query, const QString& languageKey)
{
    return environmentAddress(bases.geocoding, u"/v1/search"_qs,
                              {{u"name"_qs, query}, {u"count"_qs, u"7"_qs}, {u"language"_qs, languageKey}});
}

QUrl ipLookupUri(const EnvironmentServiceBases& bases, const QString& languageKey)
{
    // Limits the reply to the fields readIpLookup uses. "timezone.id" selects a nested value,
    // which is why the reader expects a "timezone" object with an "id".
    return environmentAddress(
        bases.ipLookup, u"/"_qs,
        {{u"fields"_qs, u"success,country,country_code,region,city,latitude,longitude,timezone.id"_qs},
         {u"lang"_qs, ipLookupLanguage(languageKey)}});
}

} // namespace velk
