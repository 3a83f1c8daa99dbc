#pragma once

#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace velk {

// The localized name of a tool category, as the browser's chips and the search show it.
struct ToolCategoryLabel {
    static QString label(ToolCategory category, const AppLocalizations& l10n);
};

// The display name of a work mode, as the mode title and the tool picker show it.
struct DashboardProfileLabels {
    static QString label(DashboardProfile profile, const AppLocalizations& l10n);
};

} // namespace velk
