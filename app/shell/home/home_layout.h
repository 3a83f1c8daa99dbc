#pragma once

#include <QPointF>
#include <QSizeF>

namespace velk {

// Which navigation the home page shows at a width.
enum class HomeLayoutKind {
    // 1024 and wider: rail with the extend toggle.
    wide,
    // A desktop window from 600 up to 1024: a collapsed rail without the toggle.
    rail,
    // Everything narrower: the floating bar.
    narrow,
};

// Desktop platforms (Windows, macOS and Linux here) keep the rail down to 600; the others switch
// to the floating bar below 1024.
enum class PlatformClass { desktop, other };

PlatformClass currentPlatformClass();

struct HomeLayoutInput {
    double windowWidth = 0;
    double safeAreaLeft = 0;
    double safeAreaRight = 0;
    // The on-screen keyboard's share of the bottom edge.
    double bottomViewInset = 0;
    PlatformClass platform = PlatformClass::desktop;
    // The user's extend choice; applied only in the wide layout.
    bool navigationExtended = false;
};

struct HomeLayout {
    HomeLayoutKind kind = HomeLayoutKind::narrow;
    double usableWidth = 0;
    bool usesRail = false;
    bool showsExtendToggle = false;
    bool railExtended = false;
    // 0 without a rail.
    double railWidth = 0;
    bool showsFloatingBar = false;

    bool operator==(const HomeLayout&) const = default;
};

namespace home_metrics {
inline constexpr double kWideFrom = 1024;
inline constexpr double kRailFrom = 600;
inline constexpr double kRailWidthWide = 72;
inline constexpr double kRailWidthCompact = 64;
// Rail tooltips stand this far beside the rail.
inline constexpr double kRailTooltipGap = 8;
} // namespace home_metrics

// The navigation for a window: pure, so every width rule is tested as a table.
HomeLayout computeHomeLayout(const HomeLayoutInput& input);

// What the rail's tooltip placement needs to know about the window.
struct RailTooltipFrame {
    QSizeF windowSize;
    double safeAreaLeft = 0;
    double safeAreaRight = 0;
    double bottomViewInset = 0;
    double railWidth = 0;
    bool rightToLeft = false;
};

// Top-left corner of a rail tooltip, in window coordinates: beside the rail on the content side,
// centred on its item and kept inside the window above the keyboard.
QPointF positionRailTooltip(const RailTooltipFrame& frame, QSizeF tooltipSize, QPointF itemCentre);

} // namespace velk
