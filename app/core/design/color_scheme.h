#pragma once

#include <QColor>
#include <QRgb>

namespace velk {

enum class Brightness { light, dark };

// The set of colour roles every screen draws with. A seeded scheme derives each role from one seed
// colour's tonal palettes; callers then replace the roles they fix themselves.
struct ColorScheme {
    Brightness brightness = Brightness::light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor background, onBackground;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim, surfaceTint;

    bool isDark() const { return brightness == Brightness::dark; }

    static ColorScheme fromSeed(QRgb seed, Brightness brightness);
    // Always solves, without the table of the application's own seeds.
    static ColorScheme solveFromSeed(QRgb seed, Brightness brightness);
    static bool solvedAhead(QRgb seed, Brightness brightness);
};

} // namespace velk
