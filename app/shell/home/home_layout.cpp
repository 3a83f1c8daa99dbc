/*
 * Computes the home page's navigation layout and the rail tooltip's position as pure functions of
 * their inputs. Window width less the side safe areas decides between wide, rail and narrow, and
 * the other fields follow from that.
 */
#include "shell/home/home_layout.h"

#include "core/design/app_layout.h"

#include <algorithm>

namespace velk {

PlatformClass currentPlatformClass()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
    return PlatformClass::desktop;
#else
    return PlatformClass::other;
#endif
}

HomeLayout computeHomeLayout(const HomeLayoutInput& input)
{
    using namespace home_metrics;
    HomeLayout layout;
    // Held at 0 when the safe areas exceed the window.
    layout.usableWidth = std::max(0.0, input.windowWidth - input.safeAreaLeft - input.safeAreaRight);
    const bool wide = layout.usableWidth >= kWideFrom;
    // A wide window gets the rail on every platform; the range from kRailFrom up to kWideFrom gets
    // it on desktop only.
    const bool rail = wide || (input.platform == PlatformClass::desktop && layout.usableWidth >= kRailFrom);
    layout.kind = wide ? HomeLayoutKind::wide : rail ? HomeLayoutKind::rail : HomeLayoutKind::narrow;
    layout.usesRail = rail;
    layout.showsExtendToggle = wide;
    // The extended setting counts only while wide.
    layout.railExtended = wide && input.navigationExtended;
    if (layout.railExtended)
        layout.railWidth = AppLayout::expandedNavigationWidth(layout.usableWidth);
    else if (rail)
        layout.railWidth = wide ? kRailWidthWide : kRailWidthCompact;
    // The bar gives way to the keyboard: any bottom inset at all hides it.
    layout.showsFloatingBar = !rail && input.bottomViewInset == 0;
    return layout;
}

QPointF positionRailTooltip(const RailTooltipFrame& frame, QSizeF tooltipSize, QPointF itemCentre)
{
    using home_metrics::kRailTooltipGap;
    const double x = frame.rightToLeft ? frame.windowSize.width() - frame.safeAreaRight - frame.railWidth -
                                             kRailTooltipGap - tooltipSize.width()
                                       : frame.safeAreaLeft + frame.railWidth + kRailTooltipGap;
    const double windowHeight = frame.windowSize.height();
    // Capping at 0 or more keeps the next clamp's bounds in order. With height 600, bottom inset
    // 200 and tooltip height 40, maxY is 360, so an item centred at 500 gets y 360, not 480.
    const double maxY = std::clamp(windowHeight - frame.bottomViewInset - tooltipSize.height(), 0.0,
                                   std::max(0.0, windowHeight));
    const double y = std::clamp(itemCentre.y() - tooltipSize.height() / 2, 0.0, maxY);
    return {x, y};
}

} // namespace velk
