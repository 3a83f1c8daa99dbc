/*
 * Turns a brightness into a complete theme, and a theme into a Qt palette. Fixed base colours and
 * a scheme generated from a seed are merged first; the menu, input, card and text styles are then
 * filled from the merged scheme, so they follow its overrides. The palette is computed from the
 * theme's fields on each call and stores nothing back.
 */
#include "core/design/app_theme.h"

namespace velk {

BasePalette BasePalette::of(Brightness brightness)
{
    // The values are positional, alpha first, so their order must match the struct's fields.
    // Anything but light gets the dark set.
    if (brightness == Brightness::light)
        return {0xFF4056D6, 0xFF4056D6, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF202536,
                0xFF626B7F, 0xFFE9ECF3, 0xFFF4F6FC, 0xFFFFFFFF};
    return {0xFF4056D6, 0xFF70B7F4, 0xFF202536, 0xFF1A2130, 0xFFF2F4FA,
            0xFFA0A8B8, 0xFF30394B, 0xFF111521, 0xFF232C3D};
}

AppTheme AppTheme::build(Brightness brightness)
{
    const BasePalette base = BasePalette::of(brightness);
    // The seed fills every role first and the fixed colours then replace some; run the other way
    // round, they would be lost. Roles not replaced, such as outline, keep their seeded colour.
    ColorScheme scheme = ColorScheme::fromSeed(base.seed, brightness);
    scheme.primary = QColor::fromRgba(base.primary);
    scheme.onPrimary = QColor::fromRgba(base.onPrimary);
    scheme.surface = QColor::fromRgba(base.surface);
    scheme.onSurface = QColor::fromRgba(base.onSurface);
    scheme.onSurfaceVariant = QColor::fromRgba(base.onSurfaceVariant);
    scheme.outlineVariant = QColor::fromRgba(base.outlineVariant);
    // Copied after the override, so the tint matches the fixed primary and not the seeded one.
    scheme.surfaceTint = scheme.primary;

    AppTheme t;
    t.brightness = brightness;
    t.scheme = scheme;
    t.pageBackground = QColor::fromRgba(base.pageBackground);
    t.menu = {QColor::fromRgba(base.menuBackground), 12, 4};
    t.topBar = {scheme.surface, scheme.onSurface, 16};
    t.input.filled = false;
    t.input.fillColor = scheme.surface;
    t.input.radius = 8;
    t.input.contentPadding = 12;
    t.input.border = scheme.outline;
    t.input.focusedBorder = scheme.primary;
    t.card = {scheme.surfaceContainerLow, 12, 1};
    t.dialogBackground = scheme.surfaceContainerHigh;
    t.dividerColor = scheme.outlineVariant;
    t.text = AppTypography::configure(TextTheme::defaults(), scheme);
    return t;
}

QPalette AppTheme::palette() const
{
    const ColorScheme& s = scheme;
    QPalette p;
    // Active and inactive share each colour, so a window losing focus looks the same.
    auto both = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    both(QPalette::Window, pageBackground);
    both(QPalette::WindowText, s.onSurface);
    both(QPalette::Base, input.filled ? input.fillColor : s.surface);
    both(QPalette::AlternateBase, s.surfaceContainerLow);
    both(QPalette::Text, s.onSurface);
    both(QPalette::Button, s.surfaceContainerHigh);
    both(QPalette::ButtonText, s.primary);
    both(QPalette::BrightText, s.error);
    both(QPalette::Highlight, s.primary);
    both(QPalette::HighlightedText, s.onPrimary);
    both(QPalette::Link, s.primary);
    both(QPalette::LinkVisited, s.primary);
    both(QPalette::PlaceholderText, s.onSurfaceVariant);
    both(QPalette::ToolTipBase, s.inverseSurface);
    both(QPalette::ToolTipText, s.onInverseSurface);
    both(QPalette::Light, s.surfaceContainerHighest);
    both(QPalette::Midlight, s.outlineVariant);
    both(QPalette::Mid, s.outline);
    both(QPalette::Dark, s.outline);
    both(QPalette::Shadow, s.shadow);

    // Disabled content at 38 % as the shared controls draw it.
    auto faded = [](QColor c, qreal alpha) {
        // Replaces the alpha instead of scaling it: 0.38 gives about 97 of 255.
        c.setAlphaF(alpha);
        return c;
    };
    // Runs after the active colours are set and before the faded ones, which it would otherwise
    // overwrite. Roles not faded below look the same when disabled.
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = static_cast<QPalette::ColorRole>(r);
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, faded(s.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Text, faded(s.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faded(s.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::Button, faded(s.onSurface, 0.12));
    p.setColor(QPalette::Disabled, QPalette::Highlight, faded(s.onSurface, 0.12));
    return p;
}

} // namespace velk
