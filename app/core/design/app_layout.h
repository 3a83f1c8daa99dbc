#pragma once

#include <QMarginsF>

namespace velk {

// Page metrics that follow the width available.
struct AppLayout {
    // Width at which pages get the roomier insets.
    static constexpr double kWideFrom = 600;

    // Equal padding on every side of a page.
    static double pageInsets(double width) { return width >= kWideFrom ? 24 : 16; }
    static QMarginsF pageMargins(double width)
    {
        const double inset = pageInsets(width);
        return {inset, inset, inset, inset};
    }

    // The default height of a page's top bar (back arrow, title, actions): one height on every
    // page, so moving between pages does not shift their content.
    static constexpr int kTopBarHeight = 56;

    // Room a destination leaves under its scrolled content for what floats over the bottom edge
    // (the floating navigation bar): an int property the home page sets on each destination.
    static constexpr const char* kBottomObstructionProperty = "velkBottomObstruction";

    // The extended navigation rail grows from 160 at a 1024 window to 208 at 1264.
    static double expandedNavigationWidth(double width);
};

} // namespace velk
