#pragma once

#include "core/time/instant.h"
#include "features/wisdom/domain/zodiac.h"

#include <QDate>
#include <QList>
#include <QStringView>

#include <chrono>
#include <optional>

namespace velk {

// The tropical sun sign from the Sun's apparent ecliptic longitude (the U.S. Naval Observatory's
// low-precision formula, good to about a hundredth of a degree in this era).
class SolarZodiac {
public:
    // Degrees in [0, 360) at the instant.
    static double longitude(const Instant& instant);
    // The sign at the instant; both signs when the Sun is within 0.05° of a boundary.
    static QList<ZodiacSign> forInstant(const Instant& instant);
    // Every sign the Sun can be in on that calendar date anywhere from UTC−12 to UTC+14.
    static QList<ZodiacSign> forDate(QDate date);
    // "+hh:mm" or "-hh:mm" (ASCII digits, white space around it allowed) from −12:00 to +14:00.
    static std::optional<std::chrono::minutes> parseOffset(QStringView text);
};

} // namespace velk
