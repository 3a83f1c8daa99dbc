#pragma once

namespace velk {

// The app bar of the toolbox grows so that a mode name in large text can take two lines.
struct ModeTitleMetrics {
    static constexpr double kToolbarHeight = 56;
    static constexpr double kLineHeight = 1.12;
    static constexpr double kTwoLineExtra = 8;

    // True when the text scale takes a size of 14 past 20.
    static bool wraps(double textScale) { return 14 * textScale > 20; }

    // The bar height for a title style of `scaledFontSize` (already scaled by `textScale`).
    static double toolbarHeightForScaled(double scaledFontSize, double textScale)
    {
        if (!wraps(textScale))
            return kToolbarHeight;
        const double twoLines = 2 * scaledFontSize * kLineHeight + kTwoLineExtra;
        return twoLines > kToolbarHeight ? twoLines : kToolbarHeight;
    }

    // The same from the unscaled size: 22 at 1.5 gives 81.92, at 1.4 it stays 56.
    static double toolbarHeight(double fontSize, double textScale)
    {
        return toolbarHeightForScaled(fontSize * textScale, textScale);
    }
};

} // namespace velk
