/*
 * Draws a rounded bar with one NavigationItem per home destination and reports clicks by index. A
 * click only calls onDestinationSelected; the highlight moves when the owner calls
 * setSelectedIndex. Colours are derived on demand by surface(), which serves both painting and the
 * shadow effect. Theme and platform appearance changes meet in restyle, which renews the stored
 * shadow colour and repaints the bar and its items.
 */
#include "shell/home/floating_navigation_bar.h"

#include "core/design/color_mix.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "shell/home/navigation_item.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velk {

namespace floating_navigation_bar_style {
constexpr double kShadowOpacityDark = 0.30;
constexpr double kShadowOpacityLight = 0.14;
constexpr int kShadowBlur = 16;
constexpr int kShadowOffsetY = 4;
constexpr double kGradientTopDark = 0.88;
constexpr double kGradientBottomDark = 0.80;
constexpr double kGradientTopLight = 0.86;
constexpr double kGradientBottomLight = 0.76;
// Share of onSurface mixed into outlineVariant for the border, larger in dark themes.
constexpr double kBorderBlendDark = 0.2;
constexpr double kBorderBlendLight = 0.1;
constexpr double kBorderWidth = 1;
} // namespace floating_navigation_bar_style

namespace {

// Mixes each channel linearly, alpha included, and rounds to the nearest integer: 100 towards 200
// by 0.2 gives 120. An amount of 0 returns the first colour and 1 the second.
QColor blend(const QColor& from, const QColor& to, double amount)
{
    auto mix = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

} // namespace

FloatingNavigationBar::FloatingNavigationBar(QWidget* parent)
    : QWidget(parent), m_shadow(new QGraphicsDropShadowEffect(this))
{
    setObjectName(QStringLiteral("floatingNavigationBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (HomeDestination destination : allHomeDestinations()) {
        const int index = destinationIndex(destination);
        auto* item = new NavigationItem(destination, NavigationItem::Form::bar, this);
        // Stored under the destination's index, so m_items, the reported index and m_selected all
        // count the same way.
        m_items[index] = item;
        row->addWidget(item, 1);
        connect(item, &QAbstractButton::clicked, this, [this, index] {
            // Tested at the click, so the callback may be assigned after construction or left
            // empty.
            if (onDestinationSelected)
                onDestinationSelected(index);
        });
    }
    // Marked directly, since m_selected already starts at 0 and setSelectedIndex(0) would return
    // without touching the item.
    m_items[0]->setSelected(true);
    m_shadow->setBlurRadius(floating_navigation_bar_style::kShadowBlur);
    m_shadow->setOffset(0, floating_navigation_bar_style::kShadowOffsetY);
    setGraphicsEffect(m_shadow);
    onThemeChanged(this, [this] { restyle(); });
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { restyle(); });
}

// Centres the bar horizontally and hangs it from the bottom edge. An area at 0, 0 of 400 by 800
// gives width 400 - 32 = 368, x 16 and y 800 - 8 - 64 = 728; at width 1000 the bar stops at 480
// and x is 260. The width never goes below 0.
QRect FloatingNavigationBar::placement(const QRect& area)
{
    const int width = std::max(0, std::min(kMaxWidth, area.width() - 2 * kSideMargin));
    const int x = area.left() + (area.width() - width) / 2;
    // QRect::bottom() is the last row inside the area, one less than top plus height, hence the 1
    // added back.
    const int y = area.bottom() + 1 - kBottomMargin - kHeight;
    return {x, y, width, kHeight};
}

NavigationItem* FloatingNavigationBar::item(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[index] : nullptr;
}

// An index without an item, or the current one, changes nothing. Otherwise every item is told its
// state, which clears the old selection along with setting the new one.
void FloatingNavigationBar::setSelectedIndex(int index)
{
    if (!item(index) || index == m_selected)
        return;
    m_selected = index;
    for (int i = 0; i < int(m_items.size()); ++i)
        m_items[i]->setSelected(i == index, true);
}

FloatingNavigationBar::Surface FloatingNavigationBar::surface() const
{
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    const bool dark = theme.isDark();
    Surface surface;
    surface.base = withOpacity(s.surface, 1.0);
    // A scheme without a valid shadow colour falls back to black before the opacity is applied.
    const QColor shadowBase = s.shadow.isValid() ? s.shadow : QColor(Qt::black);
    surface.shadow = withOpacity(shadowBase, dark ? floating_navigation_bar_style::kShadowOpacityDark
                                                  : floating_navigation_bar_style::kShadowOpacityLight);
    if (PlatformAppearance::instance().highContrast()) {
        // Equal opaque stops turn the gradient into a flat fill, so paintEvent needs no separate
        // path for high contrast.
        surface.top = surface.bottom = withOpacity(s.surface, 1.0);
        surface.border = s.onSurface;
    } else {
        surface.top = withOpacity(s.surface, dark ? floating_navigation_bar_style::kGradientTopDark
                                                  : floating_navigation_bar_style::kGradientTopLight);
        surface.bottom = withOpacity(s.surface, dark ? floating_navigation_bar_style::kGradientBottomDark
                                                     : floating_navigation_bar_style::kGradientBottomLight);
        surface.border = blend(s.outlineVariant, s.onSurface,
                               dark ? floating_navigation_bar_style::kBorderBlendDark
                                    : floating_navigation_bar_style::kBorderBlendLight);
    }
    return surface;
}

void FloatingNavigationBar::restyle()
{
    // The effect keeps its own copy of the colour, so it must be given the new one; the other
    // colours are read again at the next paint.
    m_shadow->setColor(surface().shadow);
    update();
    for (NavigationItem* item : m_items)
        item->update();
}

void FloatingNavigationBar::paintEvent(QPaintEvent*)
{
    const Surface colours = surface();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half the pen's width: a stroke is centred on its path, so a 1-wide border on the
    // widget's edge would lose its outer half to clipping.
    const QRectF outlineRect = QRectF(rect()).adjusted(
        floating_navigation_bar_style::kBorderWidth / 2, floating_navigation_bar_style::kBorderWidth / 2,
        -floating_navigation_bar_style::kBorderWidth / 2, -floating_navigation_bar_style::kBorderWidth / 2);
    QPainterPath outline;
    outline.addRoundedRect(outlineRect, kRadius, kRadius);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, colours.top);
    gradient.setColorAt(1, colours.bottom);
    // The opaque base goes down first; painted after the gradient it would hide it.
    painter.fillPath(outline, colours.base);
    painter.fillPath(outline, gradient);
    painter.setPen(QPen(colours.border, floating_navigation_bar_style::kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

} // namespace velk
