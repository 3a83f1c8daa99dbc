#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velk {

// A typed point: latitude −90 to 90 and longitude −180 to 180 in decimal degrees, as typed.
struct CompassCoordinates {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const CompassCoordinates&, const CompassCoordinates&) = default;
};

// Reads "lat, lon": the two numbers split by a comma (also the full-width one) with any white
// space around it, or by white space alone. Plain decimals only (no hex, "inf" or "nan"); none for
// anything else or a value out of range.
std::optional<CompassCoordinates> parseCompassCoordinates(QStringView text);

// The initial great-circle bearing from start to destination, degrees clockwise from true north
// from 0 to 360 (360 only when a remainder just below zero rounds up); none from a pole, and
// for the same or antipodal points.
std::optional<double> initialCompassBearing(const CompassCoordinates& start,
                                            const CompassCoordinates& destination);

// "N", "NE", … "NW": the eight-point direction whose 45° sector holds the bearing; a bearing
// half-way between two takes the clockwise one.
QString compassDirection(double bearing);

} // namespace velk
