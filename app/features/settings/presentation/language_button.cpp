/*
 * Builds a dropdown of the languages whose labels come from a callback, so a change of UI language
 * is met by refreshing the entries.
 */
#include "features/settings/presentation/language_button.h"

#include "core/localization/localization.h"

namespace velk {

// An empty onSelected is passed on as an empty OnSelected instead of being wrapped, since calling
// an empty std::function throws.
LanguageButton::LanguageButton(AppLanguage language, std::function<void(AppLanguage)> onSelected,
                               QWidget* parent)
    : AppDropdown<AppLanguage>(
          l10n().languageTitle(), language,
          QList<AppLanguage>(allAppLanguages().begin(), allAppLanguages().end()),
          [](const AppLanguage& l) { return label(l); },
          onSelected ? OnSelected([onSelected](const AppLanguage& l) { onSelected(l); }) : OnSelected(),
          parent)
{
    setFaceIcon(AppIcon::language);
    bindRetranslate(this, [this] {
        setTooltipText(l10n().languageTitle());
        refreshEntries();
    });
}

QString LanguageButton::label(AppLanguage language)
{
    if (language == AppLanguage::system)
        return l10n().systemLanguage();
    return appLanguageLabel(language);
}

} // namespace velk
