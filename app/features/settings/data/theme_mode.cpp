/*
 * Maps theme modes to their stored names and back, and settles whether a mode draws dark. The
 * reverse lookup compares against the forward one, so each spelling is kept in one place.
 */
#include "features/settings/data/theme_mode.h"

namespace velk {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumerators, which is then named like system.
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(QStringView name)
{
    for (const ThemeMode mode : allThemeModes) {
        if (name == themeModeName(mode))
            return mode;
    }
    return std::nullopt;
}

bool themeModeIsDark(ThemeMode mode, bool platformDark)
{
    switch (mode) {
    case ThemeMode::light:
        return false;
    case ThemeMode::dark:
        return true;
    case ThemeMode::system:
        return platformDark;
    }
    return platformDark;
}

} // namespace velk
