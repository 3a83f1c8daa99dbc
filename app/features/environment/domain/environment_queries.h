#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velk {

// Where the environment's web services live: one table, so a test points all of them at its
// own server and a later settings screen has one place to change.
struct EnvironmentServiceBases {
    QUrl forecast;   // "/v1/forecast"
    QUrl airQuality; // "/v1/air-quality"
    QUrl geocoding;  // "/v1/search"
    QUrl ipLookup;   // "/"

    static EnvironmentServiceBases standard();
    // Every service on one origin ("http://127.0.0.1:1234"), as tests run them.
    static EnvironmentServiceBases allAt(const QUrl& origin);
};

// URI-component encoding: letters, digits and "-_.!~*'()" stay, every other UTF-8 byte becomes
// %XX (so "+", "," and "&" are encoded, unlike QUrlQuery).
QByteArray encodeUriComponent(const QString& value);

// "-33.87": fixed point with two decimals, English digits.
QString fixedCoordinate(double degrees);

// The "lang" value of the IP lookup for a UI language key.
QString ipLookupLanguage(const QString& languageKey);

// The request addresses, query values encoded by hand and in the services' order.
QUrl forecastUri(const EnvironmentServiceBases& bases, double latitude, double longitude);
QUrl airQualityUri(const EnvironmentServiceBases& bases, double latitude, double longitude);
QUrl placeSearchUri(const EnvironmentServiceBases& bases, const QString& query, const QString& languageKey);
QUrl ipLookupUri(const EnvironmentServiceBases& bases, const QString& languageKey);

} // namespace velk
