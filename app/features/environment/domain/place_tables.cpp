/*
 * Reads country outlines and nearby places from JSON into plain arrays and names a coordinate from
 * them. A misshapen entry does not stop parsing: the readers keep it with its malformed flag set,
 * and countryAt and nameLocation throw PlaceTableError when their walk meets it. In nameLocation,
 * countryAt finds the country first, its "en" name then picks the group of places to search, and
 * the nearest place inside a shrinking radius supplies the place name and time zone. Table order
 * counts, since the first matching country or name wins.
 */
#include "features/environment/domain/place_tables.h"

#include "core/json/json_value.h"

#include <zlib.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velk {

namespace {

constexpr double placeTablesEarthRadius = 6378137.0;
// In degrees. 0.23 degrees of latitude on this radius is about 25,600 m, just over the largest
// search radius of 25,000 m, so this cheap test cannot drop a place the distance test would
// accept. Raising a radius means widening this window too.
constexpr double placeTablesLatitudeWindow = 0.23;
constexpr double placeTablesKnownCountryRadius = 25000.0;
constexpr double placeTablesUnknownCountryRadius = 12000.0;

// Names from an object of texts; none when it is not such an object.
std::optional<PlaceNames> readTablePlaceNames(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    PlaceNames names;
    names.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // One value that is not text voids the whole object, while an empty object gives an empty
        // list rather than none.
        const auto text = value.values()[size_t(i)].asString();
        if (!text)
            return std::nullopt;
        names.append({value.keyAt(i), *text});
    }
    return names;
}

// Points are [longitude, latitude] pairs, the reverse of the order in readNearbyPlace. One bad
// point voids the ring. An empty array passes as a ring without points, and pointInRing finds
// nothing inside it.
std::optional<OutlineRing> readOutlineRing(const JsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    OutlineRing ring;
    ring.reserve(size_t(value.size()));
    for (const JsonValue& point : value.values()) {
        if (!point.isArray() || point.size() != 2)
            return std::nullopt;
        const auto longitude = point.at(0).asDouble();
        const auto latitude = point.at(1).asDouble();
        if (!longitude || !latitude)
            return std::nullopt;
        ring.push_back({*longitude, *latitude});
    }
    return ring;
}

// Expects [[west, south, east, north], [outer ring, hole, ...]]. The polygon starts out malformed
// and only the end of the function clears the flag, so every early return leaves a marker behind.
CountryPolygon readOutlinePolygon(const JsonValue& value)
{
    // Comparisons with NaN are false, so the box test in countryAt cannot skip a polygon whose box
    // was not read. A point that gets as far as that polygon runs into its malformed flag instead
    // of passing over it.
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    CountryPolygon polygon{unknown, unknown, unknown, unknown, {}, true};
    if (!value.isArray() || value.size() != 2)
        return polygon;
    const JsonValue& box = value.at(0);
    if (box.isArray() && box.size() == 4) {
        const auto west = box.at(0).asDouble();
        const auto south = box.at(1).asDouble();
        const auto east = box.at(2).asDouble();
        const auto north = box.at(3).asDouble();
        if (west && south && east && north) {
            polygon.west = *west;
            polygon.south = *south;
            polygon.east = *east;
            polygon.north = *north;
        }
    }
    const JsonValue& rings = value.at(1);
    // The four box values are set together, so testing west covers them all. Refusing an empty
    // ring list here is what lets countryAt call rings.front() on a polygon that is not malformed.
    if (!rings.isArray() || rings.isEmpty() || std::isnan(polygon.west))
        return polygon;
    for (const JsonValue& ringValue : rings.values()) {
        auto ring = readOutlineRing(ringValue);
        if (!ring) {
            // The box stays as read, so the damage only matters to points that fall inside it.
            polygon.rings.clear();
            return polygon;
        }
        polygon.rings.push_back(std::move(*ring));
    }
    polygon.malformed = false;
    return polygon;
}

CountryOutline readOutlineCountry(const JsonValue& value)
{
    CountryOutline country;
    const auto names = readTablePlaceNames(value["n"]);
    const JsonValue& polygons = value["p"];
    if (!value.isObject() || !names || !polygons.isArray()) {
        country.malformed = true;
        return country;
    }
    country.names = *names;
    country.polygons.reserve(size_t(polygons.size()));
    // A bad polygon marks itself, not the country, so the country's other polygons can still
    // match.
    for (const JsonValue& polygon : polygons.values())
        country.polygons.push_back(readOutlinePolygon(polygon));
    return country;
}

// Expects exactly [latitude, longitude, zone, names]. The flag is set first and cleared last, so a
// place counts as good only after all four parts were read.
NearbyPlace readNearbyPlace(const JsonValue& value)
{
    NearbyPlace place;
    place.malformed = true;
    if (!value.isArray() || value.size() != 4)
        return place;
    const auto latitude = value.at(0).asDouble();
    const auto longitude = value.at(1).asDouble();
    const JsonValue& zone = value.at(2);
    const auto names = readTablePlaceNames(value.at(3));
    // A null zone is a valid entry, but a zone of another type, such as a number, spoils the
    // place.
    if (!latitude || !longitude || !(zone.isNull() || zone.isString()) || !names)
        return place;
    place.latitude = *latitude;
    place.longitude = *longitude;
    place.timezone = zone.asString();
    place.names = *names;
    place.malformed = false;
    return place;
}

NearbyPlaceGroup readNearbyGroup(const QString& key, const JsonValue& value)
{
    NearbyPlaceGroup group;
    // Set before the shape check, so a malformed group can still be found by its country and makes
    // nameLocation throw rather than look like a country without places.
    group.englishCountry = key;
    const auto code = value.at(0).asString();
    if (!value.isArray() || value.size() < 2 || !code || !value.at(1).isArray()) {
        group.malformed = true;
        return group;
    }
    group.countryCode = *code;
    const JsonValue& places = value.at(1);
    group.places.reserve(size_t(places.size()));
    for (const JsonValue& place : places.values())
        group.places.push_back(readNearbyPlace(place));
    return group;
}

double placeTablesRadians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

// Keys must match exactly: "zh" does not find "zh-Hant". With a repeated key the first entry wins.
std::optional<QString> placeName(const PlaceNames& names, const QString& key)
{
    for (const auto& [nameKey, name] : names) {
        if (nameKey == key)
            return name;
    }
    return std::nullopt;
}

// The pointer leads into `groups`, so it holds only while the table lives and that vector is not
// changed.
const NearbyPlaceGroup* NearbyPlaceTable::group(const QString& englishCountry) const
{
    for (const NearbyPlaceGroup& candidate : groups) {
        if (candidate.englishCountry == englishCountry)
            return &candidate;
    }
    return nullptr;
}

CountryTable parseCountryTable(const QByteArray& utf8Json)
{
    CountryTable table;
    const auto value = JsonValue::parseUtf8(utf8Json);
    if (!value || !value->isArray())
        return table;
    table.countries.reserve(size_t(value->size()));
    for (const JsonValue& country : value->values())
        table.countries.push_back(readOutlineCountry(country));
    return table;
}

NearbyPlaceTable parseNearbyPlaceTable(const QByteArray& utf8Json)
{
    NearbyPlaceTable table;
    const auto value = JsonValue::parseUtf8(utf8Json);
    if (!value || !value->isObject())
        return table;
    table.groups.reserve(size_t(value->size()));
    // The object's key becomes englishCountry, so it has to equal the country's "en" name in the
    // outline table for nameLocation to join the two.
    for (qsizetype i = 0; i < value->size(); ++i)
        table.groups.push_back(readNearbyGroup(value->keyAt(i), value->values()[size_t(i)]));
    return table;
}

std::optional<QByteArray> gunzip(const QByteArray& data, qsizetype maxBytes)
{
    // Zeroed so that zlib uses its default allocator and inflateInit2 sees no input yet.
    z_stream stream{};
    // 16 + MAX_WBITS: gzip framing only, no raw deflate or zlib header.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out;
    // zlib's next_in may be declared without const; inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    constexpr qsizetype step = 256 * 1024;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // Checked before each step, so the buffer outgrows the limit by less than one step. With a
        // limit of 300 KiB, a second step may fill up to 512 KiB, and the check after the loop
        // then refuses the result.
        if (out.size() >= maxBytes) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        const qsizetype held = out.size();
        out.resize(held + step);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + held);
        stream.avail_out = uInt(step);
        status = inflate(&stream, Z_NO_FLUSH);
        // Trims the buffer to the bytes really written, so the next step continues right after
        // them. If 100 KiB of the step stay unused, the buffer grows by 156 KiB.
        out.resize(held + step - qsizetype(stream.avail_out));
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        // Only spare output space proves that more input was needed. When the step was filled to
        // the brim, zlib may still hold output, so the loop runs again; if nothing is left then,
        // inflate reports an error and the data is refused.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            // Cut short: the input ended before the gzip trailer.
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    if (out.size() > maxBytes)
        return std::nullopt;
    return out;
}

// Counts the edges crossed by a ray from the point towards greater longitudes; an odd count means
// inside. For the square (0,0), (4,0), (4,4), (0,4) and the point (1,2), the edge at longitude 4
// counts and the one at 0 does not, so the point is inside.
bool pointInRing(const OutlineRing& ring, double longitude, double latitude)
{
    bool inside = false;
    const size_t count = ring.size();
    // `j` trails `i` and starts at the last point, which makes the closing edge. For an empty ring
    // `count - 1` wraps around, but the body does not run.
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const OutlinePoint& a = ring[i];
        const OutlinePoint& b = ring[j];
        // With one end strictly above and the other not, a corner level with the point is not
        // counted twice when the outline passes through it. Level edges are left out, so the
        // division below never has a zero divisor.
        if ((a.latitude > latitude) != (b.latitude > latitude)) {
            const double crossing = a.longitude + (b.longitude - a.longitude) * (latitude - a.latitude) /
                                                      (b.latitude - a.latitude);
            if (longitude < crossing)
                inside = !inside;
        }
    }
    return inside;
}

std::optional<PlaceNames> countryAt(const CountryTable& table, double longitude, double latitude)
{
    for (const CountryOutline& country : table.countries) {
        if (country.malformed)
            throw PlaceTableError("country table entry has the wrong shape");
        for (const CountryPolygon& polygon : country.polygons) {
            // The box test comes before the malformed test, so a broken outline elsewhere does not
            // stop the naming of this point.
            if (longitude < polygon.west || longitude > polygon.east || latitude < polygon.south ||
                latitude > polygon.north)
                continue;
            if (polygon.malformed)
                throw PlaceTableError("country outline has the wrong shape");
            if (!pointInRing(polygon.rings.front(), longitude, latitude))
                continue;
            bool inHole = false;
            for (size_t i = 1; i < polygon.rings.size() && !inHole; ++i)
                inHole = pointInRing(polygon.rings[i], longitude, latitude);
            // A point in a hole is not settled yet: the search goes on through further polygons
            // and countries, which can hold an enclave.
            if (!inHole)
                return country.names;
        }
    }
    return std::nullopt;
}

// Takes degrees, latitude before longitude, unlike countryAt. The 180 degree meridian needs no
// special case: from 179.9 to -179.9 the difference is -359.8, and the squared sine of its half
// equals that for 0.2 degrees.
double haversineMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double dLatitude = placeTablesRadians(latitude2 - latitude1);
    const double dLongitude = placeTablesRadians(longitude2 - longitude1);
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(placeTablesRadians(latitude1)) * std::cos(placeTablesRadians(latitude2)) *
                         std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
    return 2 * placeTablesEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

DashboardLocation nameLocation(const CountryTable& countries, const NearbyPlaceTable& places,
                               const QString& languageKey, double latitude, double longitude,
                               std::optional<double> accuracy, std::optional<double> elevation,
                               std::optional<Instant> locatedAt, DashboardLocationSource source)
{
    const std::optional<PlaceNames> countryNames = countryAt(countries, longitude, latitude);
    // A country without an "en" name counts as unknown below: all groups are searched, with the
    // smaller radius. Its names can still fill in the country.
    const std::optional<QString> english = countryNames ? placeName(*countryNames, u"en"_qs) : std::nullopt;

    std::vector<const NearbyPlaceGroup*> candidates;
    if (english) {
        // A known country without a group leaves no candidates, so no place is named; the search
        // does not turn to other countries' places.
        if (const NearbyPlaceGroup* group = places.group(*english))
            candidates.push_back(group);
    } else {
        for (const NearbyPlaceGroup& group : places.groups)
            candidates.push_back(&group);
    }

    // Starts as the search limit and then shrinks to the best distance so far. For an unknown
    // country, places at 9,000, 14,000 and 6,000 m take it from 12,000 to 9,000 and then 6,000,
    // and the second is passed over.
    double radius = english ? placeTablesKnownCountryRadius : placeTablesUnknownCountryRadius;
    const NearbyPlace* best = nullptr;
    const NearbyPlaceGroup* bestGroup = nullptr;
    for (const NearbyPlaceGroup* group : candidates) {
        if (group->malformed)
            throw PlaceTableError("nearby-place group has the wrong shape");
        for (const NearbyPlace& place : group->places) {
            // Comes before the latitude test, since a malformed place has no coordinates to go by.
            // One such place in a candidate group therefore throws, however far away the rest are.
            if (place.malformed)
                throw PlaceTableError("nearby place has the wrong shape");
            if (std::fabs(place.latitude - latitude) > placeTablesLatitudeWindow)
                continue;
            const double distance = haversineMetres(latitude, longitude, place.latitude, place.longitude);
            // Strictly less: a place exactly at the limit is not taken, and of two equally near
            // places the earlier one stays.
            if (distance < radius) {
                best = &place;
                bestGroup = group;
                radius = distance;
            }
        }
    }

    DashboardLocation location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.accuracy = accuracy;
    location.elevation = elevation;
    location.locatedAt = locatedAt;
    location.source = source;
    if (best) {
        location.name = placeName(best->names, languageKey);
        if (!location.name)
            location.name = placeName(best->names, u"en"_qs);
        location.timezone = best->timezone;
    }
    if (countryNames)
        location.country = placeName(*countryNames, languageKey);
    if (!location.country)
        location.country = english;
    // Reached when no outline gave a name, for instance just off a coast; the group's key then
    // stands in for the country, in English.
    if (!location.country && bestGroup)
        location.country = bestGroup->englishCountry;
    // The code of a known country comes from its group even when no place lies within the radius.
    // The nearest place's group is only asked when there is no such group.
    const NearbyPlaceGroup* codeGroup = english ? places.group(*english) : nullptr;
    if (codeGroup && !codeGroup->malformed)
        location.countryCode = codeGroup->countryCode;
    else if (bestGroup)
        location.countryCode = bestGroup->countryCode;
    return location;
}

} // namespace velk
