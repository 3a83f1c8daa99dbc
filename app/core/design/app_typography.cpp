/*
 * Turns text roles into Qt fonts and character formats, and builds the scale those roles come
 * from. The defaults carry no colour; configure adjusts sizes, weights and heights and then hands
 * over to recolor, so its result is ready to draw with. The supporting, technical and link styles
 * are derived from a theme on request, so its text and scheme must be filled in before they are
 * asked for.
 */
#include "core/design/app_typography.h"

#include "core/design/app_theme.h"

#include <QGuiApplication>

#include <cmath>

namespace velk {

namespace {

TextStyle style(qreal size, int weight, qreal height, qreal letterSpacing = 0)
{
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.height = height;
    s.letterSpacing = letterSpacing;
    return s;
}

} // namespace

QFont TextStyle::font() const
{
    return font(QGuiApplication::font());
}

// The family and whatever else is not set here come from the base font. Colour, line height and
// underline colour are left out, since a QFont has no place for them.
QFont TextStyle::font(const QFont& base) const
{
    QFont f = base;
    // Qt rejects pixel sizes of zero or less, hence the floor of 1; a size of 14.5 rounds to 15.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setUnderline(underline);
    // Always set, so a base font restyled from another role keeps none of its spacing.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QTextCharFormat TextStyle::charFormat() const
{
    QTextCharFormat format;
    // The families are those of the application font, reached through font(). Letter spacing and
    // underline are not carried into the format.
    format.setFontFamilies(font().families());
    format.setProperty(QTextFormat::FontPixelSize, qRound(size));
    format.setFontWeight(weight);
    format.setForeground(color);
    return format;
}

qreal TextStyle::lineHeight() const
{
    // A height of 1.5 at size 14 gives 21; with no height set, the same size gives 16.8.
    return height ? size * *height : size * 1.2;
}

TextTheme TextTheme::defaults()
{
    TextTheme t;
    // Heights are written as line pixels over size, so lineHeight() gives back 64 for this role.
    t.displayLarge = style(57, 400, 64.0 / 57, -0.25);
    t.displayMedium = style(45, 400, 52.0 / 45);
    t.displaySmall = style(36, 400, 44.0 / 36);
    t.headlineLarge = style(32, 400, 40.0 / 32);
    t.headlineMedium = style(28, 400, 36.0 / 28);
    t.headlineSmall = style(24, 400, 32.0 / 24);
    t.titleLarge = style(22, 400, 28.0 / 22);
    t.titleMedium = style(16, 500, 24.0 / 16, 0.15);
    t.titleSmall = style(14, 500, 20.0 / 14, 0.1);
    t.bodyLarge = style(16, 400, 24.0 / 16, 0.5);
    t.bodyMedium = style(14, 400, 20.0 / 14, 0.25);
    t.bodySmall = style(12, 400, 16.0 / 12, 0.4);
    t.labelLarge = style(14, 500, 20.0 / 14, 0.1);
    t.labelMedium = style(12, 500, 16.0 / 12, 0.5);
    t.labelSmall = style(11, 500, 16.0 / 11, 0.5);
    return t;
}

TextTheme AppTypography::configure(TextTheme t, const ColorScheme& scheme)
{
    // An empty height keeps the incoming multiple: over the defaults, display small at 32 px keeps
    // 44/36, a line of about 39 px. Letter spacing is not touched either.
    auto set = [](TextStyle& s, qreal size, int weight, std::optional<qreal> height) {
        s.size = size;
        s.weight = weight;
        if (height)
            s.height = height;
    };
    set(t.displaySmall, 32, 600, std::nullopt);
    set(t.headlineSmall, 24, 600, 1.25);
    set(t.titleLarge, 22, 600, 1.2);
    set(t.titleMedium, 18, 600, 1.35);
    set(t.titleSmall, 16, 600, 1.35);
    set(t.bodyLarge, 16, t.bodyLarge.weight, 1.5);
    set(t.bodyMedium, 14, t.bodyMedium.weight, 1.5);
    set(t.bodySmall, 12, t.bodySmall.weight, 1.5);
    return recolor(t, scheme);
}

TextTheme AppTypography::recolor(TextTheme t, const ColorScheme& scheme)
{
    for (TextStyle* s :
         {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
          &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
          &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        s->color = scheme.onSurface;
    // Must follow the loop, which has just given body small the on-surface colour.
    t.bodySmall.color = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    return t;
}

TextStyle AppTypography::supportingText(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    return theme.text.bodyMedium.withColor(s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface);
}

TextStyle AppTypography::technicalText(const AppTheme& theme)
{
    TextStyle s = theme.text.bodySmall;
    s.tabularFigures = true;
    return s;
}

TextStyle AppTypography::linkText(const AppTheme& theme)
{
    TextStyle s = theme.text.labelLarge;
    s.color = theme.scheme.primary;
    s.weight = 600;
    s.underline = true;
    s.underlineColor = theme.scheme.primary;
    return s;
}

} // namespace velk
