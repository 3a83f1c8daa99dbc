/*
 * Reads typed coordinates, computes the great-circle bearing between two points and names its
 * compass direction. The steps chain in that order, and the first two return none where no answer
 * exists, so a caller has to test each result before passing it on.
 */
#include "features/toolbox/domain/compass/compass_bearing.h"

#include "core/number/number_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>

namespace velk {

namespace {

constexpr double compassRadiansPerDegree = 0.017453292519943295;
// Rounding in sin and cos rarely leaves an exact zero, so components below this size count as
// zero.
constexpr double compassDegenerate = 1e-15;

} // namespace

std::optional<CompassCoordinates> parseCompassCoordinates(QStringView text)
{
    // A comma or full-width comma with white space around it, or else a run of white space.
    static const QRegularExpression separator(QStringLiteral("\\s*[,\\x{FF0C}]\\s*|\\s+"));
    // Trimming comes first because white space at either end would match the separator and add an
    // empty part.
    const QStringList parts = text.trimmed().toString().split(separator);
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> latitude = parseDecimal(parts.at(0));
    const std::optional<double> longitude = parseDecimal(parts.at(1));
    // NaN has to be caught here, since both range comparisons below are false for it and would let
    // it through.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude))
        return std::nullopt;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    return CompassCoordinates{*latitude, *longitude};
}

std::optional<double> initialCompassBearing(const CompassCoordinates& start,
                                            const CompassCoordinates& destination)
{
    if (std::abs(start.latitude) == 90)
        return std::nullopt;
    const double p1 = start.latitude * compassRadiansPerDegree;
    const double p2 = destination.latitude * compassRadiansPerDegree;
    const double d = (destination.longitude - start.longitude) * compassRadiansPerDegree;
    // y is the eastward and x the northward component. From (0, 0) to (0, -90), y is -1 and x is
    // 0, so theta is -90 and the bearing 270.
    const double y = std::sin(d) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(d);
    if (std::abs(y) < compassDegenerate && std::abs(x) < compassDegenerate)
        return std::nullopt;
    const double theta = std::atan2(y, x) / compassRadiansPerDegree;
    double bearing = std::fmod(theta, 360.0);
    if (bearing < 0)
        bearing += 360.0;
    return bearing;
}

QString compassDirection(double bearing)
{
    static const std::array<const char*, 8> names{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // Halves round away from zero: 22.5 / 45 = 0.5 gives sector 1, "NE". A bearing of 350 gives
    // sector 8, which wraps to 0, "N"; the second remainder step brings a negative sector such as
    // -1 to 7, "NW".
    const long long sector = std::llround(bearing / 45.0);
    const long long index = ((sector % 8) + 8) % 8;
    return QString::fromLatin1(names.at(std::size_t(index)));
}

} // namespace velk
