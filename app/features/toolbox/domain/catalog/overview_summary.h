#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace velk {

// What the environment tile of the dashboard overview shows, worked out from the controller's
// state so it can be checked without a screen.
struct EnvironmentSummaryState {
    std::optional<DashboardEnvironment> environment;
    bool locating = false;
    bool locationUnavailable = false;
    bool environmentUnavailable = false;
};

struct EnvironmentSummary {
    // The headline (temperature or air quality) when there is one, else the place.
    QString value;
    bool numericValue = false;
    // Place (only beside a headline) and weather word, joined by " · "; may be empty.
    QString subtitle;
    std::optional<QString> status;
    bool statusIsError = false;
};

EnvironmentSummary environmentSummary(const EnvironmentSummaryState& state, const AppLocalizations& l10n);

// A temperature with at most one decimal, no grouping, an English point: "21 °C", "21.3 °C".
QString overviewTemperatureText(double celsius);

} // namespace velk
