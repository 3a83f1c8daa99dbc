/*
 * Fills a dropdown with the theme modes and matches its face icon to the mode in force. The base
 * class holds the current mode; the icon is set here, at construction and in setMode.
 */
#include "features/settings/presentation/theme_button.h"

#include "core/localization/localization.h"

namespace velk {

ThemeButton::ThemeButton(ThemeMode mode, std::function<void(ThemeMode)> onSelected, QWidget* parent)
    : AppDropdown<ThemeMode>(
          l10n().themeTitle(), mode, QList<ThemeMode>(allThemeModes.begin(), allThemeModes.end()),
          [](const ThemeMode& m) { return label(m); },
          onSelected ? OnSelected([onSelected](const ThemeMode& m) { onSelected(m); }) : OnSelected(), parent)
{
    // The callback given to the base leaves the icon alone, so after a menu choice the glyph
    // follows once setMode is called.
    setFaceIcon(iconFor(mode));
    bindRetranslate(this, [this] {
        setTooltipText(l10n().themeTitle());
        refreshEntries();
    });
}

// Selection and icon change together; with setCurrent alone, going from light to dark would leave
// the light glyph on the button.
void ThemeButton::setMode(ThemeMode mode)
{
    setCurrent(mode);
    setFaceIcon(iconFor(mode));
}

AppIcon ThemeButton::iconFor(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return AppIcon::themeSystem;
    case ThemeMode::light:
        return AppIcon::themeLight;
    case ThemeMode::dark:
        return AppIcon::themeDark;
    }
    return AppIcon::themeSystem;
}

QString ThemeButton::label(ThemeMode mode)
{
    const AppLocalizations texts = l10n();
    switch (mode) {
    case ThemeMode::system:
        return texts.themeSystem();
    case ThemeMode::light:
        return texts.themeLight();
    case ThemeMode::dark:
        return texts.themeDark();
    }
    return texts.themeSystem();
}

} // namespace velk
