/*
 * Maps tool categories and work modes to their display texts in the language of the localizations
 * passed in. Both functions are plain switches that keep no state, so calling them again with
 * other localizations gives the new language.
 */
#include "features/toolbox/domain/catalog/catalog_labels.h"

namespace velk {

QString ToolCategoryLabel::label(ToolCategory category, const AppLocalizations& l10n)
{
    // There is no default branch, so a compiler that checks enum switches can point out a category
    // added without a label.
    switch (category) {
    case ToolCategory::calculation:
        return l10n.toolCategoryCalc();
    case ToolCategory::time:
        return l10n.toolCategoryTime();
    case ToolCategory::text:
        return l10n.toolCategoryText();
    case ToolCategory::personal:
        return l10n.toolCategoryPersonal();
    case ToolCategory::random:
        return l10n.toolCategoryRandom();
    case ToolCategory::device:
        return l10n.toolCategoryDevice();
    case ToolCategory::wisdom:
        return l10n.toolCategoryWisdom();
    }
    // Reached just for a value outside the cases above; the caller then gets an empty string.
    return {};
}

QString DashboardProfileLabels::label(DashboardProfile profile, const AppLocalizations& l10n)
{
    using P = DashboardProfile;
    // The text getters come from two name families, dashboardProfile and dashboardMode, so a
    // getter cannot be derived from the member name. tripBudget takes the Driving text, and the
    // similar members outdoor and outdoorExploration have separate ones.
    switch (profile) {
    case P::general:
        return l10n.dashboardProfileGeneral();
    case P::officeAdministration:
        return l10n.dashboardProfileOffice();
    case P::softwareDevelopment:
        return l10n.dashboardProfileSoftware();
    case P::study:
        return l10n.dashboardModeStudy();
    case P::educationTraining:
        return l10n.dashboardProfileEducation();
    case P::contentOperations:
        return l10n.dashboardProfileContent();
    case P::eventCheckIn:
        return l10n.dashboardModeEvent();
    case P::outdoor:
        return l10n.dashboardModeOutdoors();
    case P::outdoorExploration:
        return l10n.dashboardProfileOutdoor();
    case P::tripBudget:
        return l10n.dashboardModeDriving();
    case P::travel:
        return l10n.dashboardModeTravel();
    case P::deliveryLogistics:
        return l10n.dashboardProfileDelivery();
    case P::training:
        return l10n.dashboardModeTraining();
    case P::home:
        return l10n.dashboardModeHome();
    case P::financePurchasing:
        return l10n.dashboardProfileFinance();
    case P::hardwareRepair:
        return l10n.dashboardProfileHardware();
    case P::leisure:
        return l10n.dashboardModeLeisure();
    }
    return {};
}

} // namespace velk
