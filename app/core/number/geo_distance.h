#pragma once

namespace velk {

// Great-circle distance in metres between two points given in degrees, on a sphere of the earth's
// mean radius (6,371,007.2 m); 0 when either point is not a coordinate (NaN, a latitude outside
// ±90 or a longitude outside ±180), as Qt Positioning counted it.
double geoDistanceMetres(double latitude1, double longitude1, double latitude2, double longitude2);

// A latitude within ±90 and a longitude within ±180 (neither NaN).
bool geoCoordinateValid(double latitude, double longitude);

} // namespace velk
