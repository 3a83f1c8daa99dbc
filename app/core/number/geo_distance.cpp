/*
 * Computes great-circle distances with the haversine formula once both points have passed the
 * coordinate check.
 */
#include "core/number/geo_distance.h"

#include <cmath>
#include <numbers>

namespace velk {

namespace {

constexpr double geoMeanEarthRadiusMetres = 6371007.2;

double geoRadians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

} // namespace

bool geoCoordinateValid(double latitude, double longitude)
{
    // Comparisons with NaN are false, so NaN fails here without a test of its own.
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

double geoDistanceMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    if (!geoCoordinateValid(latitude1, longitude1) || !geoCoordinateValid(latitude2, longitude2))
        return 0;
    const double halfLatitude = std::sin(geoRadians(latitude2 - latitude1) / 2);
    // The squared sine keeps the date line harmless: from 179 to -179 the half difference is -179
    // degrees, whose squared sine equals that of 1 degree.
    const double halfLongitude = std::sin(geoRadians(longitude2 - longitude1) / 2);
    const double chord = halfLatitude * halfLatitude + std::cos(geoRadians(latitude1)) *
                                                           std::cos(geoRadians(latitude2)) * halfLongitude *
                                                           halfLongitude;
    return 2 * std::asin(std::sqrt(chord)) * geoMeanEarthRadiusMetres;
}

} // namespace velk
