/*
 * Derives the toolbox theme from the application theme and registers that derivation with the
 * theme context. apply() is a plain function of its argument, so the context can call it again for
 * every new theme, and scope() marks the widget trees that should get the result.
 */
#include "features/toolbox/presentation/shared/dashboard_palette.h"

#include "core/design/theme_context.h"

#include <QWidget>

namespace velk {

AppTheme DashboardPalette::apply(const AppTheme& theme)
{
    // Works on a copy, so the caller's theme is untouched and whatever is not set below carries
    // over.
    AppTheme t = theme;
    t.dashboard = true;
    ColorScheme& s = t.scheme;
    if (theme.isDark()) {
        // Replaces the whole scheme, so it must come before the single colours, which would
        // otherwise be lost.
        s = ColorScheme::fromSeed(0xFFE2BC80, Brightness::dark);
        s.primary = QColor::fromRgba(0xFFE2BC80);
        s.onPrimary = QColor::fromRgba(0xFF090A0B);
        s.secondary = QColor::fromRgba(0xFF84C9BA);
        s.surface = QColor::fromRgba(0xFF1A1E22);
        s.surfaceContainerLow = QColor::fromRgba(0xFF15181B);
        s.surfaceContainerHigh = QColor::fromRgba(0xFF22272C);
        s.onSurface = QColor::fromRgba(0xFFF1EEE7);
        s.onSurfaceVariant = QColor::fromRgba(0xFFACB1B6);
        s.outlineVariant = QColor::fromRgba(0xFF34363A);
        s.error = QColor::fromRgba(0xFFFFBBA4);
        s.surfaceTint = s.primary;
        t.pageBackground = QColor::fromRgba(0xFF101214);
    } else {
        s.secondary = QColor::fromRgba(0xFF22685D);
        // The light branch keeps the application's scheme and changes just these three colours.
        s.surfaceContainerLow = theme.pageBackground;
        s.surfaceContainerHigh = QColor::fromRgba(0xFFE9EDFB);
    }
    const QColor border = theme.isDark() ? s.outlineVariant : s.outline;
    t.dividerColor = s.outlineVariant;
    // From here on values are read from the finished scheme, so a colour changed after this point
    // would not reach the text, bars or inputs.
    t.text = AppTypography::recolor(theme.text, s);
    t.topBar.background = s.surface;
    t.topBar.foreground = s.onSurface;
    t.card = {s.surface, 14, 0};
    t.dialogBackground = s.surface;
    t.input.filled = true;
    t.input.fillColor = s.surfaceContainerLow;
    t.input.contentPadding = 12;
    t.input.radius = 8;
    t.input.border = border;
    t.input.focusedBorder = s.primary;
    t.input.focusedBorderWidth = 2;
    return t;
}

void DashboardPalette::scope(QWidget* root)
{
    // The theme context builds the palette again at every theme change, so it is handed over once.
    static const bool handedOver = [] {
        ThemeContext::instance().setDashboardVariant(&DashboardPalette::apply);
        return true;
    }();
    Q_UNUSED(handedOver);
    ThemeContext::instance().scopeToDashboard(root);
}

bool DashboardPalette::isScoped(const QWidget* widget)
{
    return ThemeContext::isDashboardScoped(widget);
}

} // namespace velk
