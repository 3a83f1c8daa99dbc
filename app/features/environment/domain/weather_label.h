#pragma once

#include "l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace velk {

// The weather word of a WMO weather code; none for codes without one.
// Shared by the overview tile, the environment panel, the position card and the forecast.
std::optional<QString> dashboardWeatherLabel(const AppLocalizations& l10n, std::optional<qint64> code);

// A weather code held as a number, to the nearest whole number (halves away from zero);
// none when it is not finite or out of range.
std::optional<qint64> roundedWeatherCode(double value);

} // namespace velk
