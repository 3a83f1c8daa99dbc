#pragma once

#include "features/toolbox/domain/calculation/fuel_calculation.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velk {

class DashboardController;

// Names of the scenario flows and whether a mode may show one.
struct DashboardScenarioLabels {
    static QString label(const AppLocalizations& l10n, DashboardScenario scenario);
    // True when every tool the scenario needs is enabled.
    static bool available(DashboardScenario scenario, const DashboardController& controller);
};

// The trip estimate in the fuel tool's default units (km, L/100 km, litres) from the typed
// consumption and price; none unless both read as numbers the fuel calculation accepts.
std::optional<FuelEstimate> tripEstimate(double kilometres, QStringView consumptionText,
                                         QStringView priceText);

// "Road trip budget\nDistance (km)  250\nEstimated cost  22.5\nFuel needed (L)  15".
QString tripResultText(const AppLocalizations& l10n, double kilometres, const FuelEstimate& estimate);

// The event name (when not blank), the instruction and the address, one per line.
QString checkInNotice(const AppLocalizations& l10n, const QString& eventName, const QString& address);

// Each group's heading and names on lines of their own, groups apart by an empty line.
QString groupsResultText(const AppLocalizations& l10n, const QList<QStringList>& groups);

} // namespace velk
