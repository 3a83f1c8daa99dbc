/*
 * Estimates the Sun's longitude for an instant and maps it to zodiac signs of 30 degrees each.
 * Instants and dates share one path that tests both ends of a time span, so a result near a
 * boundary can hold two signs.
 */
#include "features/wisdom/domain/solar_zodiac.h"

#include "core/text/text_measures.h"

#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace velk {

namespace {

// 2000-01-01 12:00 UTC.
constexpr qint64 solarJ2000Micros = 946728000LL * 1000000LL;
// In degrees, applied outward at both ends: 29.97 is tested as 29.92 and 30.02, which gives two
// signs.
constexpr double solarBoundaryMargin = 0.05;

// A result in [0, 360) for negative angles too (std::fmod keeps the sign of early dates).
double solarDegrees(double angle)
{
    double result = std::fmod(angle, 360.0);
    if (result < 0)
        result += 360.0;
    // Adding 360 to a tiny negative value can round to exactly 360, which would give sign index
    // 12.
    return result >= 360.0 ? 0.0 : result;
}

ZodiacSign solarSignAt(double longitude)
{
    return zodiacSignAt(int(std::floor(solarDegrees(longitude) / 30.0)));
}

QList<ZodiacSign> solarSigns(const Instant& start, const Instant& end)
{
    QList<ZodiacSign> signs{solarSignAt(SolarZodiac::longitude(start) - solarBoundaryMargin)};
    const ZodiacSign last = solarSignAt(SolarZodiac::longitude(end) + solarBoundaryMargin);
    // Comparing the ends is enough, because the longest span here, 50 hours, covers only about two
    // degrees.
    if (last != signs.first())
        signs.append(last);
    return signs;
}

} // namespace

double SolarZodiac::longitude(const Instant& instant)
{
    // Whole milliseconds, truncated toward zero, as the formula's reference implementation counts.
    const qint64 milliseconds = (instant.toMicrosecondsSinceEpoch() - solarJ2000Micros) / 1000;
    const double days = double(milliseconds) / 86400000.0;
    const double g = solarDegrees(357.529 + 0.98560028 * days) * std::numbers::pi / 180.0;
    const double q = solarDegrees(280.459 + 0.98564736 * days);
    return solarDegrees(q + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g));
}

QList<ZodiacSign> SolarZodiac::forInstant(const Instant& instant)
{
    return solarSigns(instant, instant);
}

QList<ZodiacSign> SolarZodiac::forDate(QDate date)
{
    const auto midnight = Instant::fromCivil(date.year(), date.month(), date.day(), 0, 0, 0, 0, Instant::Utc);
    if (!midnight)
        return {};
    constexpr qint64 hour = 3600LL * 1000000LL;
    // A date begins 14 hours before UTC midnight at +14:00 and ends 36 hours after it at -12:00.
    return solarSigns(midnight->addMicroseconds(-14 * hour), midnight->addMicroseconds(36 * hour));
}

std::optional<std::chrono::minutes> SolarZodiac::parseOffset(QStringView text)
{
    static const QRegularExpression offsetPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([+-])([0-9]{2}):([0-9]{2})")));
    const QString trimmed = trimWhiteSpace(text).toString();
    const auto match = offsetPattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.capturedView(2).toInt();
    const int minutes = match.capturedView(3).toInt();
    if (minutes >= 60)
        return std::nullopt;
    // The sign is applied to the whole sum, so -03:30 becomes -210.
    int total = hours * 60 + minutes;
    if (match.capturedView(1) == u"-")
        total = -total;
    if (total < -720 || total > 840)
        return std::nullopt;
    return std::chrono::minutes(total);
}

} // namespace velk
