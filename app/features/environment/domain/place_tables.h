#pragma once

#include "core/time/instant.h"
#include "features/environment/domain/dashboard_location.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velk {

// A shipped table entry without the expected shape, met while naming a place. The tables are
// read into compact arrays up front; an entry that does not fit is kept as a marker so that
// naming fails where it reaches it instead of reading past what is there.
class PlaceTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Names by UI language key ("en", "zh-Hant", ...), in table order.
using PlaceNames = QList<std::pair<QString, QString>>;

std::optional<QString> placeName(const PlaceNames& names, const QString& key);

struct OutlinePoint {
    double longitude = 0;
    double latitude = 0;
};

using OutlineRing = std::vector<OutlinePoint>;

struct CountryPolygon {
    double west = 0, south = 0, east = 0, north = 0;
    // The outer boundary first, then holes.
    std::vector<OutlineRing> rings;
    bool malformed = false;
};

struct CountryOutline {
    PlaceNames names;
    std::vector<CountryPolygon> polygons;
    bool malformed = false;
};

// "assets/dashboard/countries.json": the first country whose outline holds a point wins.
struct CountryTable {
    std::vector<CountryOutline> countries;
};

struct NearbyPlace {
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> timezone;
    PlaceNames names;
    bool malformed = false;
};

struct NearbyPlaceGroup {
    QString englishCountry;
    QString countryCode;
    std::vector<NearbyPlace> places;
    bool malformed = false;
};

// "assets/dashboard/nearby-places.json.gz": places grouped by English country name.
struct NearbyPlaceTable {
    std::vector<NearbyPlaceGroup> groups;
    const NearbyPlaceGroup* group(const QString& englishCountry) const;
};

// The tables from their JSON text; anything but an array (an object) of the right kind gives the
// empty table. Entries of the wrong shape are kept as malformed markers.
CountryTable parseCountryTable(const QByteArray& utf8Json);
NearbyPlaceTable parseNearbyPlaceTable(const QByteArray& utf8Json);

// Gzip data (with its header) inflated; none when it is not gzip, is cut short, or inflates past
// `maxBytes` (a table is a few MB; a small file that inflates without end is refused).
std::optional<QByteArray> gunzip(const QByteArray& data, qsizetype maxBytes = 256 * 1024 * 1024);

// Even-odd crossing test, x = longitude, y = latitude; the ring closes by itself.
bool pointInRing(const OutlineRing& ring, double longitude, double latitude);

// The names of the first country whose outline holds the point, or none. Throws PlaceTableError
// when it reaches a malformed entry.
std::optional<PlaceNames> countryAt(const CountryTable& table, double longitude, double latitude);

// Great-circle distance in metres on a sphere of radius 6,378,137 m.
double haversineMetres(double latitude1, double longitude1, double latitude2, double longitude2);

// A place at exactly these coordinates named from the tables: country (in the UI language, else
// English) from the outlines, and for the nearest place within 25 km of a known country (12 km
// over all groups otherwise) its name, code and time zone. Throws PlaceTableError when the walk
// reaches a malformed entry.
DashboardLocation nameLocation(const CountryTable& countries, const NearbyPlaceTable& places,
                               const QString& languageKey, double latitude, double longitude,
                               std::optional<double> accuracy, std::optional<double> elevation,
                               std::optional<Instant> locatedAt, DashboardLocationSource source);

} // namespace velk
