/*
 * Checks with plain numbers, and without a window, where the parts of the home page go. Widths go
 * through computeHomeLayout, tooltip positions through positionRailTooltip, and the bar's
 * rectangle through the static FloatingNavigationBar::placement. The first two have tables whose
 * rows do not depend on one another, and SCOPED_TRACE names the row that failed, so a new limit is
 * tested by adding a row.
 */
#include "shell/home/floating_navigation_bar.h"
#include "shell/home/home_layout.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The fields from width to bottomInset are the input, those from kind to bar the expected result.
// Rows fill them by position, and the last three are all bool, so a swapped pair would still
// compile.
struct LayoutCase {
    const char* name;
    double width;
    PlatformClass platform;
    bool extended;
    double bottomInset;
    HomeLayoutKind kind;
    double railWidth;
    bool toggle;
    bool railExtended;
    bool bar;
};

TEST(HomeLayout, WidthRulesAsTable)
{
    const PlatformClass desktop = PlatformClass::desktop;
    const PlatformClass other = PlatformClass::other;
    // The extended widths fit 160 plus a fifth of what the window has over 1024: at 1200 that is
    // 160 + 176 / 5 = 195.2, and at 1600 it would be 275.2, so the limit of 208 applies.
    const LayoutCase cases[] = {
        {"exactly 1024 is wide", 1024, desktop, false, 0, HomeLayoutKind::wide, 72, true, false, false},
        {"1023 desktop: compact rail", 1023, desktop, false, 0, HomeLayoutKind::rail, 64, false, false,
         false},
        {"1023 keeps the extend choice unapplied", 1023, desktop, true, 0, HomeLayoutKind::rail, 64, false,
         false, false},
        {"600 desktop: still the rail", 600, desktop, false, 0, HomeLayoutKind::rail, 64, false, false,
         false},
        {"599 desktop: floating bar", 599, desktop, false, 0, HomeLayoutKind::narrow, 0, false, false, true},
        {"other platform below 1024: floating bar", 800, other, false, 0, HomeLayoutKind::narrow, 0, false,
         false, true},
        {"other platform at 1024: wide", 1024, other, false, 0, HomeLayoutKind::wide, 72, true, false, false},
        {"extended at 1024: 160", 1024, desktop, true, 0, HomeLayoutKind::wide, 160, true, true, false},
        {"extended at 1200", 1200, desktop, true, 0, HomeLayoutKind::wide, 195.2, true, true, false},
        {"extended at 1600 stops at 208", 1600, desktop, true, 0, HomeLayoutKind::wide, 208, true, true,
         false},
        {"keyboard hides the bar", 400, desktop, false, 1, HomeLayoutKind::narrow, 0, false, false, false},
        {"keyboard does not matter to the rail", 800, desktop, false, 300, HomeLayoutKind::rail, 64, false,
         false, false},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        HomeLayoutInput input;
        input.windowWidth = c.width;
        input.platform = c.platform;
        input.navigationExtended = c.extended;
        input.bottomViewInset = c.bottomInset;
        const HomeLayout layout = computeHomeLayout(input);
        EXPECT_EQ(layout.kind, c.kind);
        // Follows from the kind, so the table has no column for it.
        EXPECT_EQ(layout.usesRail, c.kind != HomeLayoutKind::narrow);
        EXPECT_DOUBLE_EQ(layout.railWidth, c.railWidth);
        EXPECT_EQ(layout.showsExtendToggle, c.toggle);
        EXPECT_EQ(layout.railExtended, c.railExtended);
        EXPECT_EQ(layout.showsFloatingBar, c.bar);
    }
}

TEST(HomeLayout, UsableWidthLeavesOutTheSideInsets)
{
    HomeLayoutInput input;
    input.windowWidth = 1064;
    input.safeAreaLeft = 20;
    input.safeAreaRight = 21;
    const HomeLayout layout = computeHomeLayout(input);
    // 1064 - 20 - 21 = 1023, one short of the wide layout. With the right inset at 20 the same
    // window has 1024 left and becomes wide.
    EXPECT_DOUBLE_EQ(layout.usableWidth, 1023);
    EXPECT_EQ(layout.kind, HomeLayoutKind::rail);
    input.safeAreaRight = 20;
    EXPECT_EQ(computeHomeLayout(input).kind, HomeLayoutKind::wide);
}

TEST(HomeLayout, LinuxCountsAsDesktop)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    EXPECT_EQ(currentPlatformClass(), PlatformClass::desktop);
#endif
}

struct TooltipCase {
    const char* name;
    RailTooltipFrame frame;
    QSizeF tooltip;
    QPointF centre;
    QPointF expected;
};

TEST(RailTooltipPlacement, AsTable)
{
    // Left, right and keyboard default to 0, so a row names just the insets it is about.
    auto frame = [](double w, double h, double rail, bool rtl, double left = 0, double right = 0,
                    double keyboard = 0) {
        RailTooltipFrame f;
        f.windowSize = QSizeF(w, h);
        f.railWidth = rail;
        f.rightToLeft = rtl;
        f.safeAreaLeft = left;
        f.safeAreaRight = right;
        f.bottomViewInset = keyboard;
        return f;
    };
    // Left to right, x is left inset + rail + 8: 72 + 8 = 80. Right to left it is counted from the
    // other edge, less the tooltip's own width: 1200 - 72 - 8 - 100 = 1020. The tooltip is centred
    // on y, 200 - 15 = 185, then kept inside: a keyboard of 300 gives at most 800 - 300 - 30 =
    // 470. If that limit falls below 0, the top wins.
    const TooltipCase cases[] = {
        {"left to right, collapsed rail of 72", frame(1200, 800, 72, false), {100, 30}, {36, 200}, {80, 185}},
        {"right to left, window 1200", frame(1200, 800, 72, true), {100, 30}, {1164, 200}, {1020, 185}},
        {"safe insets move it along", frame(1200, 800, 64, false, 10), {100, 30}, {36, 200}, {82, 185}},
        {"right inset in right to left",
         frame(1200, 800, 64, true, 0, 10),
         {100, 30},
         {36, 200},
         {1018, 185}},
        {"extended rail", frame(1200, 800, 195.2, false), {100, 30}, {36, 200}, {203.2, 185}},
        {"kept at the top", frame(1200, 800, 72, false), {100, 30}, {36, 5}, {80, 0}},
        {"kept above the bottom", frame(1200, 800, 72, false), {100, 30}, {36, 795}, {80, 770}},
        {"kept above the keyboard", frame(1200, 800, 72, false, 0, 0, 300), {100, 30}, {36, 700}, {80, 470}},
        {"taller than the room left: top",
         frame(1200, 100, 72, false, 0, 0, 90),
         {100, 30},
         {36, 50},
         {80, 0}},
    };
    for (const TooltipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF at = positionRailTooltip(c.frame, c.tooltip, c.centre);
        EXPECT_DOUBLE_EQ(at.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(at.y(), c.expected.y());
    }
}

TEST(FloatingBarPlacement, MarginsAndMaximumWidth)
{
    // 360 wide: the whole width between the 16 margins.
    QRect bar = FloatingNavigationBar::placement(QRect(0, 0, 360, 640));
    EXPECT_EQ(bar, QRect(16, 640 - 8 - 64, 328, 64));
    // 800 wide: at most 480, centred.
    bar = FloatingNavigationBar::placement(QRect(0, 0, 800, 600));
    EXPECT_EQ(bar.width(), 480);
    EXPECT_EQ(bar.left(), 160);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: the bar covers rows
    // 528 to 591.
    EXPECT_EQ(bar.bottom(), 600 - 8 - 1);
    // Inside the side and bottom safe area.
    bar = FloatingNavigationBar::placement(QRect(10, 0, 340, 620));
    // The margins count from the given area, not from the window: 10 + 16 = 26 and 340 - 32 = 308.
    EXPECT_EQ(bar, QRect(26, 620 - 8 - 64, 308, 64));
}

} // namespace
} // namespace velk
