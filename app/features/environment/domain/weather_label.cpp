/*
 * Turns a numeric weather code into one of seven localized words, many codes sharing a word;
 * roundedWeatherCode makes such a code from a floating-point number first.
 */
#include "features/environment/domain/weather_label.h"

#include <cmath>

namespace velk {

std::optional<QString> dashboardWeatherLabel(const AppLocalizations& l10n, std::optional<qint64> code)
{
    if (!code)
        return std::nullopt;
    switch (*code) {
    case 0:
        return l10n.modeWeatherClear();
    case 1:
    case 2:
        return l10n.modeWeatherPartlyCloudy();
    case 3:
        return l10n.modeWeatherCloudy();
    case 45:
    case 48:
        return l10n.modeWeatherFog();
    case 51:
    case 53:
    case 55:
    case 56:
    case 57:
    case 61:
    case 63:
    case 65:
    case 66:
    case 67:
    case 80:
    case 81:
    case 82:
        return l10n.modeWeatherRain();
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return l10n.modeWeatherSnow();
    case 95:
    case 96:
    case 99:
        return l10n.modeWeatherStorm();
    // Codes in the gaps, such as 4 or 50, give no word rather than a neighbour's.
    default:
        return std::nullopt;
    }
}

std::optional<qint64> roundedWeatherCode(double value)
{
    // The bound lies far inside the range of qint64, so the cast below is defined. As an example,
    // 2.5 becomes 3.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return std::nullopt;
    return qint64(std::round(value));
}

} // namespace velk
