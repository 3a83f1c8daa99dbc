/*
 * Maps a website category to its display name in the language of the AppLocalizations object the
 * caller passes in; no label is stored here.
 */
#include "features/web_directory/domain/website.h"

#include "l10n/app_localizations.h"

// Apart from website.cpp so the record readers build without the generated catalog.

namespace velk {

QString websiteCategoryLabel(WebsiteCategory category, const AppLocalizations& l)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a category added without a label.
    switch (category) {
    case WebsiteCategory::ai:
        return l.directoryAi();
    case WebsiteCategory::development:
        return l.directoryDev();
    case WebsiteCategory::design:
        return l.directoryDesign();
    case WebsiteCategory::productivity:
        // Getter names do not always follow the enumerator: productivity reads directoryOffice,
        // search reads directorySearchCategory.
        return l.directoryOffice();
    case WebsiteCategory::learning:
        return l.directoryLearn();
    case WebsiteCategory::utilities:
        return l.directoryUtility();
    case WebsiteCategory::search:
        return l.directorySearchCategory();
    case WebsiteCategory::news:
        return l.directoryNews();
    case WebsiteCategory::releases:
        return l.directoryReleases();
    case WebsiteCategory::finance:
        return l.directoryFinance();
    case WebsiteCategory::reading:
        return l.directoryReading();
    case WebsiteCategory::media:
        return l.directoryMedia();
    case WebsiteCategory::social:
        return l.directorySocial();
    case WebsiteCategory::shopping:
        return l.directoryShopping();
    case WebsiteCategory::travel:
        return l.directoryTravel();
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum; the
    // caller gets an empty string.
    return {};
}

} // namespace velk
