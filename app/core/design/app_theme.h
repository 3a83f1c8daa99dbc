#pragma once

#include "core/design/app_typography.h"
#include "core/design/color_scheme.h"

#include <QColor>
#include <QPalette>

namespace velk {

// Text fields: outlined by default; the toolbox pages fill them.
struct InputDecorationStyle {
    bool filled = false;
    QColor fillColor;
    int radius = 8;
    int contentPadding = 12;
    QColor border; // enabled, not focused
    QColor focusedBorder;
    int borderWidth = 1;
    int focusedBorderWidth = 2;
};

struct CardStyle {
    QColor color;
    int radius = 12;
    int elevation = 1;
};

struct MenuStyle {
    QColor background;
    int radius = 12;
    int elevation = 4;
};

struct TopBarStyle {
    QColor background;
    QColor foreground;
    int actionsEndPadding = 16;
};

// Everything a screen needs to draw itself in light or dark: colours, text styles and the shapes of
// the shared controls. Pure data; applying it to the widgets is the theme context's job.
struct AppTheme {
    Brightness brightness = Brightness::light;
    ColorScheme scheme;
    QColor pageBackground;
    MenuStyle menu;
    TopBarStyle topBar;
    InputDecorationStyle input;
    CardStyle card;
    QColor dialogBackground;
    QColor dividerColor;
    TextTheme text;
    // True for the toolbox variant made by DashboardPalette::apply (features/toolbox).
    bool dashboard = false;

    bool isDark() const { return brightness == Brightness::dark; }

    static AppTheme build(Brightness brightness);

    // The widget palette of this theme, so plain Qt widgets follow it too.
    QPalette palette() const;
};

// The base colours of the application theme.
struct BasePalette {
    QRgb seed, primary, onPrimary, surface, onSurface, onSurfaceVariant, outlineVariant, pageBackground,
        menuBackground;
    static BasePalette of(Brightness brightness);
};

} // namespace velk
