#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QList>
#include <QString>

#include <array>

namespace velk {

class JsonValue;

// The scenario flows a mode can offer beside its tools.
enum class DashboardScenario { trip, checkIn, groups };

inline constexpr std::array<DashboardScenario, 3> allDashboardScenarios{
    DashboardScenario::trip, DashboardScenario::checkIn, DashboardScenario::groups};

QString scenarioName(DashboardScenario scenario);
// The tools a flow needs; it is offered only while all of them are enabled.
const QList<DashboardTool>& scenarioTools(DashboardScenario scenario);

// The seventeen work modes; stored by their kebab-case id.
enum class DashboardProfile {
    general,
    officeAdministration,
    softwareDevelopment,
    study,
    educationTraining,
    contentOperations,
    eventCheckIn,
    outdoor,
    outdoorExploration,
    tripBudget,
    travel,
    deliveryLogistics,
    training,
    home,
    financePurchasing,
    hardwareRepair,
    leisure,
};

inline constexpr int dashboardProfileCount = 17;

const std::array<DashboardProfile, dashboardProfileCount>& allDashboardProfiles();

// The member name, e.g. "tripBudget".
QString profileName(DashboardProfile profile);
// The stored id, e.g. "trip-budget".
QString profileId(DashboardProfile profile);
// The mode's default tools, in display order.
const QList<DashboardTool>& profileTools(DashboardProfile profile);
const QList<DashboardScenario>& profileScenarios(DashboardProfile profile);
// Modes that show the position card on the dashboard.
bool profileShowsLocation(DashboardProfile profile);

// Never none: the legacy id "event-groups" reads as eventCheckIn, anything unknown as general.
DashboardProfile profileFromId(QStringView id);
DashboardProfile profileFromId(const QString& id);
// A stored value: text goes through the id lookup, anything else reads as general.
DashboardProfile profileFromId(const JsonValue& value);
DashboardProfile profileFromJson(const JsonValue& value);
// The mode whose id equals the text exactly, with the legacy id; none for anything else.
std::optional<DashboardProfile> profileForExactId(QStringView id);

} // namespace velk
