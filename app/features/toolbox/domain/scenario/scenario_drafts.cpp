/*
 * Keeps the scenario inputs and the results made from them in step. Setters drop a result as soon
 * as its input is set, and generate() either stores a fresh one or leaves none and returns the
 * reason. Trip distances are not stored but computed on each call.
 */
#include "features/toolbox/domain/scenario/scenario_drafts.h"

#include "features/toolbox/domain/scenario/scenario_operations.h"
#include "features/toolbox/domain/tool_operations.h"

#include <algorithm>

namespace velk {

std::optional<double> TripDraft::kilometres() const
{
    return scenarioDistanceKm(scenarioNumber(distanceText), unit, roundTrip);
}

// An empty field is no error, but "0" is, since it gives no kilometres.
bool TripDraft::distanceInvalid() const
{
    return !distanceText.isEmpty() && !kilometres();
}

void CheckInDraft::setLink(const QString& text)
{
    link = text;
    result.reset();
}

CheckInProblem CheckInDraft::generate()
{
    result.reset();
    const auto address = checkInAddress(link);
    if (!address)
        return CheckInProblem::link;
    auto symbol = validateToolQr(*address);
    if (!symbol)
        return CheckInProblem::tooLong;
    result = CheckInResult{*address, std::move(*symbol)};
    return CheckInProblem::none;
}

void GroupsDraft::setNames(const QString& text)
{
    namesText = text;
    groups.reset();
}

void GroupsDraft::setGroupCount(int count)
{
    groupCount = std::clamp(count, scenarioMinGroups, scenarioMaxGroups);
    groups.reset();
}

GroupsProblem GroupsDraft::generate(SecureRandom& random)
{
    const QStringList names = checklistLines(namesText);
    groups = balancedGroups(names, groupCount, random);
    if (groups)
        return GroupsProblem::none;
    // The none from balancedGroups() does not say why, so the names are checked again.
    return scenarioNamesDistinct(names) ? GroupsProblem::tooFewPeople : GroupsProblem::duplicates;
}

} // namespace velk
