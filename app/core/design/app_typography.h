#pragma once

#include "core/design/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

#include <optional>

namespace velk {

struct AppTheme;

// One text role: size in logical pixels, CSS-style weight, line height as a multiple of the size.
struct TextStyle {
    qreal size = 14;
    int weight = 400;
    std::optional<qreal> height;
    QColor color;
    qreal letterSpacing = 0;
    bool underline = false;
    QColor underlineColor;
    // Digits of equal width. Qt 6.4 cannot switch font features, so this relies on the family's
    // default digits (tabular in the families Velk ships with).
    bool tabularFigures = false;

    QFont font() const;
    QFont font(const QFont& base) const;
    // The style for text written into a document: families, pixel size, weight and colour.
    QTextCharFormat charFormat() const;
    // The distance between baselines of wrapped lines.
    qreal lineHeight() const;

    TextStyle withColor(const QColor& c) const
    {
        TextStyle s = *this;
        s.color = c;
        return s;
    }
    TextStyle withWeight(int w) const
    {
        TextStyle s = *this;
        s.weight = w;
        return s;
    }
    TextStyle withSize(qreal px) const
    {
        TextStyle s = *this;
        s.size = px;
        return s;
    }

    bool operator==(const TextStyle&) const = default;
};

// The fifteen text roles of the scale; the defaults are the 2021 type scale.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    static TextTheme defaults();
    bool operator==(const TextTheme&) const = default;
};

struct AppTypography {
    // Velk's scale over the given styles, recoloured for the scheme.
    static TextTheme configure(TextTheme styles, const ColorScheme& scheme);
    // Only the colouring step: on-surface everywhere, on-surface-variant for body small.
    static TextTheme recolor(TextTheme styles, const ColorScheme& scheme);

    // Body medium in on-surface-variant: secondary lines under titles, hints, captions.
    static TextStyle supportingText(const AppTheme& theme);
    // Body small with tabular figures: numbers, codes, coordinates.
    static TextStyle technicalText(const AppTheme& theme);
    // Label large in primary, weight 600, underlined.
    static TextStyle linkText(const AppTheme& theme);
};

} // namespace velk
