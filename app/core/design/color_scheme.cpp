/*
 * Produces a complete colour scheme from a seed and a brightness. fromSeed first looks for that
 * exact pair in a constant table and otherwise solves it through tonal palettes. Both ways end in
 * an array of 32 colours, which schemeFromRoles spreads over the named fields. The meaning of a
 * colour lies in its position alone, so the solver, the table and the field mapping must keep the
 * same order.
 */
#include "core/design/color_scheme.h"

#include "core/design/tonal_palette.h"

#include <algorithm>
#include <array>

namespace velk {

namespace {

// The tonal roles in the order the solved tables list them.
constexpr int kToneRoles = 32;
using ToneRoles = std::array<QRgb, kToneRoles>;

ToneRoles solveToneRoles(QRgb seed, Brightness brightness)
{
    // Just hue and chroma are taken from the seed, not its tone. For primary the chroma is raised
    // to at least 48, so a muted seed at 20 becomes 48 while one at 60 keeps 60.
    const Hct source = Hct::fromArgb(seed);
    // The seed's hue at full strength for primary, muted for secondary, turned by 60 degrees for
    // tertiary, and near-grey neutrals for surfaces and outlines.
    const TonalPalette primary(source.hue, std::max(source.chroma, 48.0));
    const TonalPalette secondary(source.hue, 16.0);
    const TonalPalette tertiary(source.hue + 60.0, 24.0);
    const TonalPalette neutral(source.hue, 6.0);
    const TonalPalette neutralVariant(source.hue, 8.0);
    // Does not depend on the seed, which is why the error colours of the two dark entries in the
    // table below are identical.
    const TonalPalette errorPalette(25.0, 84.0);

    const bool dark = brightness == Brightness::dark;
    // The light tone comes first: 40, 80 means tone 40 in light and 80 in dark. Tone 0 is black
    // and tone 100 white.
    auto pick = [dark](const TonalPalette& palette, double lightTone, double darkTone) {
        return palette.tone(dark ? darkTone : lightTone);
    };
    // Entry 0 becomes primary, 16 surface and 31 inverse primary. An entry inserted in the middle
    // would shift the ones after it to the wrong roles, and a missing one would leave the last as
    // transparent black, with no compile error for it.
    return {
        pick(primary, 40, 80),        pick(primary, 100, 20),       pick(primary, 90, 30),
        pick(primary, 10, 90),        pick(secondary, 40, 80),      pick(secondary, 100, 20),
        pick(secondary, 90, 30),      pick(secondary, 10, 90),      pick(tertiary, 40, 80),
        pick(tertiary, 100, 20),      pick(tertiary, 90, 30),       pick(tertiary, 10, 90),
        pick(errorPalette, 40, 80),   pick(errorPalette, 100, 20),  pick(errorPalette, 90, 30),
        pick(errorPalette, 10, 90),   pick(neutral, 98, 6),         pick(neutral, 10, 90),
        pick(neutralVariant, 90, 30), pick(neutralVariant, 30, 80), pick(neutral, 87, 6),
        pick(neutral, 98, 24),        pick(neutral, 100, 4),        pick(neutral, 96, 10),
        pick(neutral, 94, 12),        pick(neutral, 92, 17),        pick(neutral, 90, 22),
        pick(neutralVariant, 50, 60), pick(neutralVariant, 80, 30), pick(neutral, 20, 90),
        pick(neutral, 95, 20),        pick(primary, 80, 40),
    };
}

// Seed and brightness together form the key, so a seed can be solved ahead for one brightness
// alone, as 0xFFE2BC80 is for dark.
struct SolvedSeed {
    QRgb seed;
    Brightness brightness;
    ToneRoles roles;
};

// The application's own seeds, solved ahead of time: solving a scheme costs tens of milliseconds,
// which would be paid on every start before the first frame. A test solves them again and
// compares.
constexpr SolvedSeed kSolvedSeeds[] = {
    {0xFF4056D6,
     Brightness::light,
     {
         0xFF3A50D0, 0xFFFFFFFF, 0xFFDEE0FF, 0xFF000E5E, 0xFF5B5D72, 0xFFFFFFFF, 0xFFE0E1F9, 0xFF181A2C,
         0xFF77536D, 0xFFFFFFFF, 0xFFFFD7F1, 0xFF2D1227, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF410002,
         0xFFFBF8FF, 0xFF1B1B21, 0xFFE3E1EC, 0xFF46464F, 0xFFDBD9E0, 0xFFFBF8FF, 0xFFFFFFFF, 0xFFF5F2FA,
         0xFFEFEDF4, 0xFFE9E7EF, 0xFFE4E1E9, 0xFF767680, 0xFFC7C5D0, 0xFF303036, 0xFFF2EFF7, 0xFFBBC3FF,
     }},
    {0xFF4056D6,
     Brightness::dark,
     {
         0xFFBBC3FF, 0xFF001D93, 0xFF1B35B8, 0xFFDEE0FF, 0xFFC4C5DD, 0xFF2D2F42, 0xFF434559, 0xFFE0E1F9,
         0xFFE6BAD7, 0xFF44263D, 0xFF5D3C54, 0xFFFFD7F1, 0xFFFFB4AB, 0xFF690004, 0xFF93000A, 0xFFFFDAD6,
         0xFF121318, 0xFFE4E1E9, 0xFF46464F, 0xFFC7C5D0, 0xFF121318, 0xFF39393F, 0xFF0D0E13, 0xFF1B1B21,
         0xFF1F1F25, 0xFF29292F, 0xFF34343A, 0xFF90909A, 0xFF46464F, 0xFFE4E1E9, 0xFF303036, 0xFF3A50D0,
     }},
    {0xFFE2BC80,
     Brightness::dark,
     {
         0xFFFBBC49, 0xFF432C00, 0xFF604100, 0xFFFFDEAC, 0xFFDBC3A1, 0xFF3D2E16, 0xFF55442A, 0xFFF8DFBB,
         0xFFB5CEA4, 0xFF213618, 0xFF374C2D, 0xFFD0EABF, 0xFFFFB4AB, 0xFF690004, 0xFF93000A, 0xFFFFDAD6,
         0xFF17130B, 0xFFECE1D4, 0xFF4E4539, 0xFFD2C5B4, 0xFF17130B, 0xFF3F382F, 0xFF120D07, 0xFF201B13,
         0xFF241F17, 0xFF2F2921, 0xFF3A342B, 0xFF9B8F80, 0xFF4E4539, 0xFFECE1D4, 0xFF362F27, 0xFF7E5700,
     }},
};

ColorScheme schemeFromRoles(const ToneRoles& r, Brightness brightness)
{
    // Keeps the alpha byte of the stored colour. The index is not checked, so it must stay below
    // kToneRoles.
    auto c = [&r](int i) { return QColor::fromRgba(r[size_t(i)]); };
    ColorScheme s;
    s.brightness = brightness;
    s.primary = c(0);
    s.onPrimary = c(1);
    s.primaryContainer = c(2);
    s.onPrimaryContainer = c(3);
    s.secondary = c(4);
    s.onSecondary = c(5);
    s.secondaryContainer = c(6);
    s.onSecondaryContainer = c(7);
    s.tertiary = c(8);
    s.onTertiary = c(9);
    s.tertiaryContainer = c(10);
    s.onTertiaryContainer = c(11);
    s.error = c(12);
    s.onError = c(13);
    s.errorContainer = c(14);
    s.onErrorContainer = c(15);
    s.surface = c(16);
    s.onSurface = c(17);
    s.surfaceVariant = c(18);
    s.onSurfaceVariant = c(19);
    s.surfaceDim = c(20);
    s.surfaceBright = c(21);
    s.surfaceContainerLowest = c(22);
    s.surfaceContainerLow = c(23);
    s.surfaceContainer = c(24);
    s.surfaceContainerHigh = c(25);
    s.surfaceContainerHighest = c(26);
    s.outline = c(27);
    s.outlineVariant = c(28);
    // Background has no entry of its own and copies surface, so surface must be set first. It is a
    // copy: a caller that later replaces surface has to replace background too if they should
    // still match.
    s.background = s.surface;
    s.onBackground = s.onSurface;
    s.inverseSurface = c(29);
    s.onInverseSurface = c(30);
    s.inversePrimary = c(31);
    s.shadow = QColor(0, 0, 0);
    s.scrim = QColor(0, 0, 0);
    s.surfaceTint = s.primary;
    return s;
}

} // namespace

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    // The comparison covers the alpha byte as well: 0x004056D6 does not match 0xFF4056D6 and is
    // solved at run time.
    for (const SolvedSeed& solved : kSolvedSeeds) {
        if (solved.seed == seed && solved.brightness == brightness)
            return schemeFromRoles(solved.roles, brightness);
    }
    return solveFromSeed(seed, brightness);
}

// Uses the same test as fromSeed, so true means that fromSeed takes its colours from the table.
bool ColorScheme::solvedAhead(QRgb seed, Brightness brightness)
{
    return std::any_of(std::begin(kSolvedSeeds), std::end(kSolvedSeeds), [&](const SolvedSeed& solved) {
        return solved.seed == seed && solved.brightness == brightness;
    });
}

// Skips the table even for a seed listed there, which is what allows the stored colours to be
// compared with freshly solved ones.
ColorScheme ColorScheme::solveFromSeed(QRgb seed, Brightness brightness)
{
    return schemeFromRoles(solveToneRoles(seed, brightness), brightness);
}

} // namespace velk
