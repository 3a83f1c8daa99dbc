#pragma once

#include "core/design/app_theme.h"

class QWidget;

namespace velk {

// The warmer palette of the toolbox destination and the tool pages, laid over the application theme.
struct DashboardPalette {
    static AppTheme apply(const AppTheme& theme);

    // Puts a widget and everything under it on the toolbox palette, now and after every theme change;
    // the first call hands the palette to the theme context.
    static void scope(QWidget* root);
    static bool isScoped(const QWidget* widget);
};

} // namespace velk
