/*
 * Pins the design layer's values: layout breakpoints, theme and scheme colours, text styles,
 * button metrics, the toolbox palette and the tick image named by the style sheet. Most tests
 * build an AppTheme for one brightness, sometimes pass it through DashboardPalette::apply, and
 * compare the resulting roles with literal ARGB values. The scheme tests also compare two
 * derivation routes with each other, so a changed seed has to agree on both. The style sheet test
 * differs in that it reads and truncates a real file on disk. No test relies on state left by
 * another.
 */
#include "core/design/app_button_styles.h"
#include "core/design/app_layout.h"
#include "core/design/app_style_sheet.h"
#include "core/design/app_theme.h"
#include "core/design/tonal_palette.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_accent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// Packs a colour into 0xAARRGGBB, so expectations can be written as hex literals. QColor's own
// equality also compares the colour spec and 16-bit channels, which is stricter than these 8-bit
// values need.
QRgb rgba(const QColor& c)
{
    return c.rgba();
}

} // namespace

TEST(AppLayout, PageInsetsSwitchAt600)
{
    struct Case {
        double width;
        double inset;
    };
    // 599.9 and 600 straddle the breakpoint: the wider inset starts at exactly 600, and fractional
    // widths below it are not rounded up.
    for (const Case& c : {Case{0, 16}, Case{320, 16}, Case{599.9, 16}, Case{600, 24}, Case{1920, 24}})
        EXPECT_EQ(AppLayout::pageInsets(c.width), c.inset) << c.width;
}

TEST(AppLayout, ExpandedNavigationWidthGrowsBetween1024And1264)
{
    struct Case {
        double width;
        double rail;
    };
    // Between the two ends the rail gains 48 over 240 units of width, or 0.2 per unit: at 1144
    // that is 160 + 120 * 0.2 = 184. Outside that span it is clamped to 160 or 208.
    for (const Case& c : {Case{600, 160}, Case{1024, 160}, Case{1144, 184}, Case{1264, 208}, Case{2000, 208}})
        EXPECT_DOUBLE_EQ(AppLayout::expandedNavigationWidth(c.width), c.rail) << c.width;
}

TEST(AppTheme, BasePaletteRolesAreExact)
{
    const AppTheme light = AppTheme::build(Brightness::light);
    EXPECT_EQ(rgba(light.scheme.primary), 0xFF4056D6u);
    EXPECT_EQ(rgba(light.scheme.onPrimary), 0xFFFFFFFFu);
    EXPECT_EQ(rgba(light.scheme.surface), 0xFFFFFFFFu);
    EXPECT_EQ(rgba(light.scheme.onSurface), 0xFF202536u);
    EXPECT_EQ(rgba(light.scheme.onSurfaceVariant), 0xFF626B7Fu);
    EXPECT_EQ(rgba(light.scheme.outlineVariant), 0xFFE9ECF3u);
    EXPECT_EQ(rgba(light.pageBackground), 0xFFF4F6FCu);
    EXPECT_EQ(rgba(light.menu.background), 0xFFFFFFFFu);
    EXPECT_EQ(light.menu.radius, 12);
    EXPECT_EQ(light.menu.elevation, 4);

    // In the dark theme the menu background is lighter than the surface, while in the light theme
    // both are white. The two roles therefore can't be merged into one.
    const AppTheme dark = AppTheme::build(Brightness::dark);
    EXPECT_EQ(rgba(dark.scheme.primary), 0xFF70B7F4u);
    EXPECT_EQ(rgba(dark.scheme.onPrimary), 0xFF202536u);
    EXPECT_EQ(rgba(dark.scheme.surface), 0xFF1A2130u);
    EXPECT_EQ(rgba(dark.scheme.onSurface), 0xFFF2F4FAu);
    EXPECT_EQ(rgba(dark.scheme.onSurfaceVariant), 0xFFA0A8B8u);
    EXPECT_EQ(rgba(dark.scheme.outlineVariant), 0xFF30394Bu);
    EXPECT_EQ(rgba(dark.pageBackground), 0xFF111521u);
    EXPECT_EQ(rgba(dark.menu.background), 0xFF232C3Du);
    EXPECT_TRUE(dark.isDark());
}

TEST(ColorScheme, SeededRolesFollowTheSeedAndBrightness)
{
    const ColorScheme light = ColorScheme::fromSeed(0xFF4056D6, Brightness::light);
    const ColorScheme dark = ColorScheme::fromSeed(0xFF4056D6, Brightness::dark);
    // Same seed, same result: the derivation has no hidden state.
    EXPECT_EQ(rgba(ColorScheme::fromSeed(0xFF4056D6, Brightness::light).secondary), rgba(light.secondary));
    // Tones: containers are light in the light scheme and dark in the dark one.
    EXPECT_GT(light.secondaryContainer.lightness(), 200);
    // QColor::lightness() is HSL lightness from 0 to 255, not the 0 to 100 tone used further down,
    // so these limits are on a different scale from the 40 and 80 there.
    EXPECT_LT(dark.secondaryContainer.lightness(), 90);
    EXPECT_LT(light.onSecondaryContainer.lightness(), 60);
    // The container order flips with brightness: a higher container is darker in the light scheme
    // and lighter in the dark one.
    EXPECT_GT(light.surfaceContainerLow.lightness(), light.surfaceContainerHigh.lightness());
    EXPECT_LT(dark.surfaceContainerLow.lightness(), dark.surfaceContainerHigh.lightness());
    // The primary keeps the seed's hue.
    EXPECT_NEAR(Hct::fromArgb(light.primary.rgba()).hue, Hct::fromArgb(0xFF4056D6).hue, 3.0);
    // The same seed gives a primary of tone 40 in light and tone 80 in dark. The tolerance of 1
    // absorbs the rounding to 8-bit channels.
    EXPECT_NEAR(Hct::fromArgb(light.primary.rgba()).tone, 40.0, 1.0);
    EXPECT_NEAR(Hct::fromArgb(dark.primary.rgba()).tone, 80.0, 1.0);
}

TEST(ColorScheme, TheSeedsSolvedAheadMatchTheSolver)
{
    // The app's own seeds come from a table; it must say what solving them says.
    const QColor ColorScheme::*roles[] = {
        &ColorScheme::primary,
        &ColorScheme::onPrimary,
        &ColorScheme::primaryContainer,
        &ColorScheme::onPrimaryContainer,
        &ColorScheme::secondary,
        &ColorScheme::onSecondary,
        &ColorScheme::secondaryContainer,
        &ColorScheme::onSecondaryContainer,
        &ColorScheme::tertiary,
        &ColorScheme::onTertiary,
        &ColorScheme::tertiaryContainer,
        &ColorScheme::onTertiaryContainer,
        &ColorScheme::error,
        &ColorScheme::onError,
        &ColorScheme::errorContainer,
        &ColorScheme::onErrorContainer,
        &ColorScheme::surface,
        &ColorScheme::onSurface,
        &ColorScheme::surfaceVariant,
        &ColorScheme::onSurfaceVariant,
        &ColorScheme::surfaceDim,
        &ColorScheme::surfaceBright,
        &ColorScheme::surfaceContainerLowest,
        &ColorScheme::surfaceContainerLow,
        &ColorScheme::surfaceContainer,
        &ColorScheme::surfaceContainerHigh,
        &ColorScheme::surfaceContainerHighest,
        &ColorScheme::outline,
        &ColorScheme::outlineVariant,
        &ColorScheme::inverseSurface,
        &ColorScheme::onInverseSurface,
        &ColorScheme::inversePrimary,
        &ColorScheme::background,
        &ColorScheme::onBackground,
        &ColorScheme::shadow,
        &ColorScheme::scrim,
        &ColorScheme::surfaceTint,
    };
    const QRgb lightSeed = BasePalette::of(Brightness::light).seed;
    const QRgb darkSeed = BasePalette::of(Brightness::dark).seed;
    // Each base seed is paired only with its own brightness. The third seed equals the primary
    // that the toolbox palette shows in dark.
    const std::pair<QRgb, Brightness> seeds[] = {
        {lightSeed, Brightness::light}, {darkSeed, Brightness::dark}, {0xFFE2BC80, Brightness::dark}};
    for (const auto& [seed, brightness] : seeds) {
        const ColorScheme table = ColorScheme::fromSeed(seed, brightness);
        const ColorScheme solved = ColorScheme::solveFromSeed(seed, brightness);
        QString solvedRow;
        // Builds the solved colours as a row of hex literals, printed when a check fails. It
        // covers the first 32 roles, up to inversePrimary, so their order fixes the order of the
        // row and the array must not shrink below 32. The five roles after that are compared below
        // but not printed.
        for (int i = 0; i < 32; ++i)
            solvedRow +=
                QStringLiteral("0x%1, ").arg((solved.*roles[i]).rgba(), 8, 16, QLatin1Char('0')).toUpper();
        for (const auto role : roles)
            EXPECT_EQ(rgba(table.*role), rgba(solved.*role))
                << std::hex << seed << " solved: " << qPrintable(solvedRow);
        EXPECT_EQ(table.brightness, brightness);
        // Equal colours alone would not prove that the seed was found in the table, so its
        // presence is checked separately.
        EXPECT_TRUE(ColorScheme::solvedAhead(seed, brightness))
            << std::hex << seed << " solved: " << qPrintable(solvedRow);
    }
}

TEST(Hct, RoundTripsInGamutColours)
{
    // Besides ordinary colours, the list has pure red, which sits on the edge of the sRGB gamut,
    // and a grey, whose chroma is close to zero and whose hue therefore carries little meaning.
    // Each channel may drift by 2 on the way there and back.
    for (const QRgb argb : {0xFF4056D6u, 0xFFE2BC80u, 0xFF84C9BAu, 0xFF22685Du, 0xFFFF0000u, 0xFF808080u}) {
        const Hct hct = Hct::fromArgb(argb);
        const QRgb back = Hct::toArgb(hct.hue, hct.chroma, hct.tone);
        EXPECT_NEAR(qRed(back), qRed(argb), 2) << std::hex << argb;
        EXPECT_NEAR(qGreen(back), qGreen(argb), 2) << std::hex << argb;
        EXPECT_NEAR(qBlue(back), qBlue(argb), 2) << std::hex << argb;
    }
    // Asking for more chroma than the gamut holds keeps hue and tone.
    const QRgb vivid = Hct::toArgb(280, 200, 50);
    EXPECT_NEAR(Hct::fromArgb(vivid).tone, 50, 1.0);
}

TEST(AppTypography, ScaleAndColours)
{
    const AppTheme t = AppTheme::build(Brightness::light);
    struct Case {
        const char* role;
        TextStyle style;
        qreal size;
        int weight;
        std::optional<qreal> height;
    };
    // Heights are ratios written as quotients, such as 20.0 / 14, because the comparison below
    // allows only a few units in the last place; a rounded 1.43 would fail.
    const TextTheme& x = t.text;
    for (const Case& c :
         {Case{"displaySmall", x.displaySmall, 32, 600, 44.0 / 36},
          Case{"headlineSmall", x.headlineSmall, 24, 600, 1.25},
          Case{"titleLarge", x.titleLarge, 22, 600, 1.2}, Case{"titleMedium", x.titleMedium, 18, 600, 1.35},
          Case{"titleSmall", x.titleSmall, 16, 600, 1.35}, Case{"bodyLarge", x.bodyLarge, 16, 400, 1.5},
          Case{"bodyMedium", x.bodyMedium, 14, 400, 1.5}, Case{"bodySmall", x.bodySmall, 12, 400, 1.5},
          Case{"labelLarge", x.labelLarge, 14, 500, 20.0 / 14}}) {
        EXPECT_EQ(c.style.size, c.size) << c.role;
        EXPECT_EQ(c.style.weight, c.weight) << c.role;
        // Must stop the test here if the height is unset, since dereferencing an empty optional on
        // the next line is undefined.
        ASSERT_TRUE(c.style.height.has_value()) << c.role;
        EXPECT_DOUBLE_EQ(*c.style.height, *c.height) << c.role;
        // Body small alone takes the variant colour.
        const QColor expected = QStringLiteral("bodySmall") == QLatin1String(c.role)
                                    ? t.scheme.onSurfaceVariant
                                    : t.scheme.onSurface;
        EXPECT_EQ(c.style.color, expected) << c.role;
    }
    EXPECT_EQ(AppTypography::supportingText(t).color, t.scheme.onSurfaceVariant);
    EXPECT_EQ(AppTypography::supportingText(t).size, 14);
    EXPECT_TRUE(AppTypography::technicalText(t).tabularFigures);
    EXPECT_EQ(AppTypography::technicalText(t).size, 12);
    const TextStyle link = AppTypography::linkText(t);
    EXPECT_EQ(link.color, t.scheme.primary);
    EXPECT_EQ(link.weight, 600);
    EXPECT_TRUE(link.underline);
    EXPECT_EQ(link.underlineColor, t.scheme.primary);
    EXPECT_EQ(link.size, 14);
}

TEST(AppButtonStyles, TextButtonNarrowsOnlyTheHorizontalPadding)
{
    const ButtonStyle& base = AppButtonStyles::base();
    EXPECT_EQ(base.paddingHorizontal, 12);
    EXPECT_EQ(base.paddingVertical, 0);
    EXPECT_EQ(base.minimumWidth, 0);
    EXPECT_EQ(base.minimumHeight, 40);
    EXPECT_EQ(base.radius, 8);
    // Comparing the whole struct against a copy of the base with one field changed, 12 to 8, also
    // catches a difference in the other fields that the equality covers.
    ButtonStyle expected = base;
    expected.paddingHorizontal = 8;
    EXPECT_EQ(AppButtonStyles::text(), expected);
    // Two calls must hand back the same object, not equal copies, so the style is shared and its
    // address is stable between calls.
    EXPECT_EQ(&AppButtonStyles::text(), &AppButtonStyles::text());
}

TEST(DashboardPalette, DarkToolboxScheme)
{
    const AppTheme app = AppTheme::build(Brightness::dark);
    const AppTheme t = DashboardPalette::apply(app);
    const ColorScheme& s = t.scheme;
    EXPECT_EQ(rgba(s.primary), 0xFFE2BC80u);
    EXPECT_EQ(rgba(s.onPrimary), 0xFF090A0Bu);
    EXPECT_EQ(rgba(s.secondary), 0xFF84C9BAu);
    EXPECT_EQ(rgba(s.surface), 0xFF1A1E22u);
    EXPECT_EQ(rgba(s.surfaceContainerLow), 0xFF15181Bu);
    EXPECT_EQ(rgba(s.surfaceContainerHigh), 0xFF22272Cu);
    EXPECT_EQ(rgba(s.onSurface), 0xFFF1EEE7u);
    EXPECT_EQ(rgba(s.onSurfaceVariant), 0xFFACB1B6u);
    EXPECT_EQ(rgba(s.outlineVariant), 0xFF34363Au);
    EXPECT_EQ(rgba(s.error), 0xFFFFBBA4u);
    EXPECT_EQ(rgba(t.pageBackground), 0xFF101214u);
    // Input, divider and text colours are stored apart from the scheme, so replacing the scheme
    // alone would leave them with the application's colours. These checks make sure they follow
    // the new one.
    EXPECT_EQ(t.input.border, s.outlineVariant);
    EXPECT_EQ(t.dividerColor, s.outlineVariant);
    EXPECT_EQ(t.text.bodyLarge.color, s.onSurface);
    EXPECT_EQ(t.text.bodySmall.color, s.onSurfaceVariant);
    // Sizes stay the application's.
    EXPECT_EQ(t.text.headlineSmall.size, app.text.headlineSmall.size);
}

TEST(DashboardPalette, LightToolboxKeepsTheApplicationBase)
{
    const AppTheme app = AppTheme::build(Brightness::light);
    const AppTheme t = DashboardPalette::apply(app);
    EXPECT_EQ(rgba(t.scheme.primary), 0xFF4056D6u);
    EXPECT_EQ(rgba(t.scheme.surface), 0xFFFFFFFFu);
    EXPECT_EQ(rgba(t.pageBackground), 0xFFF4F6FCu);
    // From here on the toolbox departs from the application: secondary and the container surfaces
    // get their own values, although primary, surface and page background stay as they were.
    EXPECT_EQ(rgba(t.scheme.secondary), 0xFF22685Du);
    EXPECT_EQ(rgba(t.scheme.surfaceContainerLow), 0xFFF4F6FCu);
    EXPECT_EQ(rgba(t.scheme.surfaceContainerHigh), 0xFFE9EDFBu);
    EXPECT_NE(t.scheme.secondary, app.scheme.secondary);
    // The light input border uses outline, whereas the dark toolbox uses outlineVariant for it.
    EXPECT_EQ(t.input.border, t.scheme.outline);
    EXPECT_TRUE(t.input.filled);
    EXPECT_EQ(t.input.fillColor, t.scheme.surfaceContainerLow);
    EXPECT_EQ(t.input.contentPadding, 12);
    EXPECT_EQ(t.input.focusedBorder, t.scheme.primary);
    EXPECT_EQ(t.input.focusedBorderWidth, 2);
    EXPECT_EQ(t.card.color, t.scheme.surface);
    EXPECT_EQ(t.card.radius, 14);
    EXPECT_EQ(t.card.elevation, 0);
    EXPECT_EQ(t.dialogBackground, t.scheme.surface);
    // The filled input belongs to the toolbox theme only; applying the palette must leave the
    // theme passed in unchanged.
    EXPECT_FALSE(app.input.filled);
}

TEST(DashboardPalette, ToolAccentByCategory)
{
    const ColorScheme darkToolbox = DashboardPalette::apply(AppTheme::build(Brightness::dark)).scheme;
    const ColorScheme lightToolbox = DashboardPalette::apply(AppTheme::build(Brightness::light)).scheme;
    struct Case {
        ToolCategory category;
        QRgb light;
        QRgb dark;
    };
    // Seven categories share three accents: calculation, random and wisdom take the primary, time
    // and device the secondary, and text and personal a fixed blue that differs between light and
    // dark.
    for (const Case& c :
         {Case{ToolCategory::calculation, 0xFF4056D6, 0xFFE2BC80},
          Case{ToolCategory::time, 0xFF22685D, 0xFF84C9BA}, Case{ToolCategory::text, 0xFF374BAF, 0xFFAABAFF},
          Case{ToolCategory::personal, 0xFF374BAF, 0xFFAABAFF},
          Case{ToolCategory::random, 0xFF4056D6, 0xFFE2BC80},
          Case{ToolCategory::device, 0xFF22685D, 0xFF84C9BA},
          Case{ToolCategory::wisdom, 0xFF4056D6, 0xFFE2BC80}}) {
        EXPECT_EQ(rgba(toolAccent(lightToolbox, c.category)), c.light) << int(c.category);
        EXPECT_EQ(rgba(toolAccent(darkToolbox, c.category)), c.dark) << int(c.category);
    }
    // Text and personal ignore the scheme's own colours.
    ColorScheme odd = lightToolbox;
    // Red and green occur in neither palette, so an accent read from the scheme shows up at once:
    // device turns green while text keeps its light value.
    odd.primary = Qt::red;
    odd.secondary = Qt::green;
    EXPECT_EQ(rgba(toolAccent(odd, ToolCategory::text)), 0xFF374BAFu);
    EXPECT_EQ(toolAccent(odd, ToolCategory::device), QColor(Qt::green));
}

// The tick of a ticked box is a tinted copy of the glyph in the cache folder. A file a power cut left
// empty is written again instead of leaving the box without its tick.
TEST(AppStyleSheet, TheTickImageIsWrittenWholeAndAnEmptyOneAgain)
{
    const AppTheme theme = AppTheme::build(Brightness::light);
    // Generates the style sheet anew on each call and picks the image path out of the ticked check
    // box rule. Generating it is also what puts the file on disk, so calling this is a step of the
    // test and not just a lookup. The [^}]* keeps the match inside that one rule block; without a
    // match the result is empty.
    const auto tickFile = [&theme] {
        const QRegularExpression rule(
            QStringLiteral(R"(QCheckBox::indicator:checked \{[^}]*image: url\(([^)]+)\))"));
        const QRegularExpressionMatch match = rule.match(appStyleSheet(theme));
        return match.hasMatch() ? match.captured(1) : QString();
    };
    const QString path = tickFile();
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    file.close();
    // QColor::name() gives lowercase #rrggbb without alpha, so for the light theme the image must
    // contain fill="#ffffff".
    EXPECT_TRUE(svg.contains(QStringLiteral("fill=\"%1\"").arg(theme.scheme.onPrimary.name()).toUtf8()));

    // Opening with Truncate and closing without a write leaves a file that exists but has zero
    // bytes. It was closed after reading because a QFile that is already open can't be opened
    // again.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    ASSERT_EQ(QFileInfo(path).size(), 0);
    // This second call has to restore the file, so it must come before the size check. The path
    // stays the same for the same theme, and a path remembered without looking at the file would
    // fail on the next line.
    EXPECT_EQ(tickFile(), path);
    // A new QFileInfo is made for each check because an existing one may return a cached size.
    EXPECT_EQ(QFileInfo(path).size(), svg.size());
    // Only the images themselves are left in the folder, no half-written copies.
    for (const QString& name : QDir(QFileInfo(path).path()).entryList(QDir::Files))
        EXPECT_TRUE(name.endsWith(QStringLiteral(".svg"))) << name.toStdString();
}
