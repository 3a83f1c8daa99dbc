#pragma once

#include "core/widgets/app_dropdown.h"
#include "features/settings/data/theme_mode.h"

namespace velk {

// The theme menu button: its glyph shows the mode in force; the menu lists system, light and dark
// with a check mark on the current one, and calls back with the chosen mode.
class ThemeButton : public AppDropdown<ThemeMode> {
    Q_OBJECT
public:
    ThemeButton(ThemeMode mode, std::function<void(ThemeMode)> onSelected, QWidget* parent = nullptr);

    void setMode(ThemeMode mode);
    ThemeMode mode() const { return current(); }

    static AppIcon iconFor(ThemeMode mode);
    static QString label(ThemeMode mode);
};

} // namespace velk
