/*
 * Turns the scenario flows into localized text and decides whether a flow can be offered. For a
 * trip, tripEstimate reads the typed values and tripResultText lays out the resulting estimate;
 * the check-in and groups texts are built directly from their inputs.
 */
#include "features/toolbox/application/scenario_labels.h"

#include "features/toolbox/application/dashboard_controller.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/scenario/scenario_operations.h"
#include "features/toolbox/domain/tool_operations.h"

namespace velk {

QString DashboardScenarioLabels::label(const AppLocalizations& l10n, DashboardScenario scenario)
{
    switch (scenario) {
    case DashboardScenario::trip:
        return l10n.scenarioTrip();
    case DashboardScenario::checkIn:
        return l10n.scenarioCheckIn();
    // Leaves the switch for the return below, which also gives any value outside the enum a label.
    case DashboardScenario::groups:
        break;
    }
    return l10n.scenarioGroups();
}

bool DashboardScenarioLabels::available(DashboardScenario scenario, const DashboardController& controller)
{
    // One disabled tool is enough to refuse; a scenario that lists no tools would count as
    // available.
    for (const DashboardTool tool : scenarioTools(scenario)) {
        if (!controller.record().isToolEnabled(tool))
            return false;
    }
    return true;
}

std::optional<FuelEstimate> tripEstimate(double kilometres, QStringView consumptionText,
                                         QStringView priceText)
{
    const auto consumption = scenarioNumber(consumptionText);
    const auto price = scenarioNumber(priceText);
    // Consumption must be above zero, while a price of zero is accepted and a negative one is not.
    if (!consumption || !price || *consumption <= 0 || *price < 0)
        return std::nullopt;
    // 250 km at 6 L/100 km and a price of 1.5 come to 15 litres and a cost of 22.5.
    return calculateFuel(kilometres, consumption, price);
}

QString tripResultText(const AppLocalizations& l10n, double kilometres, const FuelEstimate& estimate)
{
    const QString gap = QStringLiteral("  ");
    return QStringList{l10n.scenarioTrip(), l10n.toolDistanceKm() + gap + formatToolNumber(kilometres),
                       l10n.toolFuelCost() + gap + formatToolNumber(estimate.cost),
                       l10n.toolLiters() + gap + formatToolNumber(estimate.liters)}
        .join(u'\n');
}

QString checkInNotice(const AppLocalizations& l10n, const QString& eventName, const QString& address)
{
    QStringList lines;
    // A name of nothing but spaces trims to empty and gets no line; the address is added even when
    // empty.
    const QString name = eventName.trimmed();
    if (!name.isEmpty())
        lines.append(name);
    lines.append(l10n.scenarioCheckInInstruction());
    lines.append(address);
    return lines.join(u'\n');
}

QString groupsResultText(const AppLocalizations& l10n, const QList<QStringList>& groups)
{
    QStringList blocks;
    // Headings count from 1, and a group without names still gets its heading.
    for (qsizetype i = 0; i < groups.size(); ++i)
        blocks.append(
            (QStringList{l10n.scenarioGroupNumber(static_cast<int>(i + 1))} + groups.at(i)).join(u'\n'));
    return blocks.join(u"\n\n"_qs);
}

} // namespace velk
