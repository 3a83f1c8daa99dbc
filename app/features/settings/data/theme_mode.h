#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace velk {

// Whether the application follows the platform's light or dark setting or stays light or dark.
enum class ThemeMode { system, light, dark };

// Menu order: system, light, dark.
inline constexpr std::array<ThemeMode, 3> allThemeModes{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

// The stored name: "system", "light" or "dark".
QString themeModeName(ThemeMode mode);
// The mode whose name equals the text exactly ("Dark" is not a name); none otherwise.
std::optional<ThemeMode> themeModeFromName(QStringView name);
// Whether the mode draws dark, given what the platform asks for.
bool themeModeIsDark(ThemeMode mode, bool platformDark);

} // namespace velk
