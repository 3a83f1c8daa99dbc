/*
 * Paints one destination button by hand in its three forms and tells its owner when a tooltip is
 * wanted. Setters, hover events and the selection animation change a member and ask for a repaint;
 * paintEvent then works out the whole picture from those members. One centre point places the
 * indicator, focus ring and icon together, and the label follows from the form.
 */
#include "shell/home/navigation_item.h"

#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/keyboard_navigation.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace velk {

namespace navigation_item_style {
constexpr int kIconSize = 24;
constexpr int kIndicatorWidth = 56;
constexpr int kBarIndicatorWidth = 64;
// Half of this is the corner radius, 16, so the ends are full half circles. In the bar, 6 above,
// 32 here and a gap of 2 put the label at 40, leaving 24 of the 64 pixels for it.
constexpr int kIndicatorHeight = 32;
constexpr int kRailItemHeight = 56;
// The collapsed rail's column: items are centred on it in both rail forms.
constexpr int kRailColumnWidth = 72;
// Narrower than the column, yet the 56 pixel indicator still fits with 4 to spare on either side.
constexpr int kRailMinimumWidth = 64;
constexpr int kExtendedLabelGap = 4;
constexpr int kExtendedEndPadding = 16;
constexpr int kBarHeight = 64;
constexpr int kBarIndicatorTop = 6;
constexpr int kBarLabelGap = 2;
constexpr int kAnimationMs = 220;
constexpr double kIndicatorOpacity = 0.12;
constexpr double kHoverOpacity = 0.08;
constexpr double kFocusRingWidth = 2;
constexpr int kSelectedLabelWeight = 600;
} // namespace navigation_item_style

NavigationItem::NavigationItem(HomeDestination destination, Form form, QWidget* parent)
    : QAbstractButton(parent), m_destination(destination), m_form(form)
{
    // Strong focus accepts clicks as well as Tab, which is why m_keyboardFocus has to be tracked
    // apart from hasFocus().
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Asks Qt for the hover events that event() turns into m_hovered.
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("navigationItem"));
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { update(); });
}

void NavigationItem::retranslate()
{
    m_label = destinationLabel(m_destination);
    // Assistive technology reads the label; the rail's tooltip is only for sighted users.
    setAccessibleName(m_label);
    // The extended form's width depends on the label, so the layout must ask for the size hint
    // again; a repaint alone would keep the old width.
    updateGeometry();
    update();
}

void NavigationItem::setForm(Form form)
{
    if (form == m_form)
        return;
    m_form = form;
    updateGeometry();
    update();
}

void NavigationItem::setSelected(bool selected, bool animate)
{
    // Selecting an item that is already selected neither replays nor cuts short its animation.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // A running animation must stop before m_progress is set below, or its next tick would
    // overwrite the new value.
    if (m_animation)
        m_animation->stop();
    // Deselection has no transition: the progress drops to 0 at once.
    if (selected && animate && !PlatformAppearance::instance().reducedMotion()) {
        // Made at the first animated selection, then reused; as a child it is deleted with the
        // item.
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setDuration(navigation_item_style::kAnimationMs);
            m_animation->setEasingCurve(QEasingCurve::OutCubic);
            m_animation->setStartValue(0.0);
            m_animation->setEndValue(1.0);
            connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                m_progress = value.toDouble();
                update();
            });
        }
        m_progress = 0;
        m_animation->start();
    } else {
        m_progress = selected ? 1 : 0;
    }
    update();
}

QSize NavigationItem::sizeHint() const
{
    switch (m_form) {
    case Form::railCollapsed:
        return {navigation_item_style::kRailMinimumWidth, navigation_item_style::kRailItemHeight};
    case Form::railExtended: {
        // Measured at the normal weight, although a selected label is drawn bolder; the end
        // padding leaves room for the difference.
        const QFont font = ThemeContext::of(this).text.labelLarge.font(this->font());
        const int labelWidth = QFontMetrics(font).horizontalAdvance(m_label);
        return {navigation_item_style::kRailColumnWidth + navigation_item_style::kExtendedLabelGap +
                    labelWidth + navigation_item_style::kExtendedEndPadding,
                navigation_item_style::kRailItemHeight};
    }
    case Form::bar:
        return {navigation_item_style::kBarIndicatorWidth, navigation_item_style::kBarHeight};
    }
    return {};
}

QSize NavigationItem::minimumSizeHint() const
{
    // A layout may squeeze the extended form down to the icon column, because paintEvent elides
    // the label.
    if (m_form == Form::railExtended)
        return {navigation_item_style::kRailColumnWidth, navigation_item_style::kRailItemHeight};
    return sizeHint();
}

bool NavigationItem::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The rail's icons carry their labels as tooltips; the bar shows its labels anyway.
        if (m_form != Form::bar)
            emit tooltipRequested(this);
        // The event ends here in the bar too, so the base class does not handle it as a tooltip of
        // its own.
        return true;
    case QEvent::HoverEnter:
        m_hovered = true;
        update();
        break;
    case QEvent::HoverLeave:
    // One exit can bring both events, so tooltipDismissed may be emitted twice and its receivers
    // must accept that.
    case QEvent::Leave:
        m_hovered = false;
        emit tooltipDismissed();
        update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        emit tooltipDismissed();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void NavigationItem::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    QAbstractButton::changeEvent(event);
}

void NavigationItem::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    const bool highContrast = PlatformAppearance::instance().highContrast();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool bar = m_form == Form::bar;
    const int indicatorWidth =
        bar ? navigation_item_style::kBarIndicatorWidth : navigation_item_style::kIndicatorWidth;
    // The indicator's centre: the middle of the item in the bar, the rail's column otherwise.
    QPointF centre;
    if (bar) {
        // The centre lies at 6 + 16 = 22, so the indicator spans 6 to 38 from the top.
        centre = {width() / 2.0,
                  navigation_item_style::kBarIndicatorTop + navigation_item_style::kIndicatorHeight / 2.0};
    } else {
        // In a collapsed rail 72 wide both branches give 36, so the icons stay in place when the
        // rail is extended.
        const double column =
            m_form == Form::railCollapsed ? width() / 2.0 : navigation_item_style::kRailColumnWidth / 2.0;
        // Only the extended form needs mirroring: in an item 200 wide, the centre moves from 36 to
        // 164. The collapsed centre is the same in both directions.
        centre = {rtl && m_form == Form::railExtended ? width() - column : column, height() / 2.0};
    }
    const QRectF indicator(centre.x() - indicatorWidth / 2.0,
                           centre.y() - navigation_item_style::kIndicatorHeight / 2.0, indicatorWidth,
                           navigation_item_style::kIndicatorHeight);
    const double radius = navigation_item_style::kIndicatorHeight / 2.0;

    // Painted before the selection fill, so a selected item shows both layers. isDown() also
    // covers a press from the keyboard, without a hovering pointer.
    if (m_hovered || isDown()) {
        QColor layer = s.onSurface;
        layer.setAlphaF(navigation_item_style::kHoverOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(indicator, radius, radius);
    }
    if (m_selected && m_progress > 0) {
        // Grows from the centre outward while it fades in.
        QRectF grown = indicator;
        // At progress 0.25 and a width of 56 the inset is 0.75 * 28 = 21 on each side, which
        // leaves a pill 14 wide at an opacity of 0.03.
        const double inset = (1.0 - m_progress) * indicatorWidth / 2.0;
        grown.adjust(inset, 0, -inset, 0);
        QColor fill = s.primary;
        fill.setAlphaF(navigation_item_style::kIndicatorOpacity * m_progress);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(grown, radius, radius);
    }
    if (hasFocus() && m_keyboardFocus) {
        QPen ring(s.primary, navigation_item_style::kFocusRingWidth);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on an outline 1 pixel outside the indicator, so the ring's
        // inner edge just touches it; the radius grows along to keep the curves parallel.
        painter.drawRoundedRect(indicator.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }

    const QColor iconColor = m_selected ? s.primary : (highContrast ? s.onSurface : s.onSurfaceVariant);
    const QRectF iconRect(centre.x() - navigation_item_style::kIconSize / 2.0,
                          centre.y() - navigation_item_style::kIconSize / 2.0,
                          navigation_item_style::kIconSize, navigation_item_style::kIconSize);
    AppIcons::paint(painter, iconRect,
                    m_selected ? destinationSelectedIcon(m_destination) : destinationIcon(m_destination),
                    iconColor);

    if (m_form == Form::railCollapsed)
        return;
    TextStyle textStyle = bar ? theme.text.labelMedium : theme.text.labelLarge;
    // The weight is set before the metrics are taken, so the label is elided at the width it is
    // drawn with.
    if (m_selected)
        textStyle = textStyle.withWeight(navigation_item_style::kSelectedLabelWeight);
    const QFont font = textStyle.font(this->font());
    painter.setFont(font);
    painter.setPen(bar ? s.onSurface : (m_selected ? s.onSurface : s.onSurfaceVariant));
    const QFontMetrics metrics(font);
    if (bar) {
        const QRectF labelRect(0, indicator.bottom() + navigation_item_style::kBarLabelGap, width(),
                               metrics.height());
        const QString text = metrics.elidedText(m_label, Qt::ElideRight, width());
        painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, text);
    } else {
        const int start = navigation_item_style::kRailColumnWidth + navigation_item_style::kExtendedLabelGap;
        // An item 172 wide, the hint for a label of 80, gives 172 - 76 - 8 = 88, so 8 pixels are
        // spare for a bolder label. At the minimum width of 72 the sum is negative, and the clamp
        // leaves no room for text.
        const int available = std::max(0, width() - start - navigation_item_style::kExtendedEndPadding / 2);
        const QString text = metrics.elidedText(m_label, Qt::ElideRight, available);
        const QRect labelRect = rtl ? QRect(width() - start - available, 0, available, height())
                                    : QRect(start, 0, available, height());
        painter.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
    }
}

void NavigationItem::focusInEvent(QFocusEvent* event)
{
    // Focus that returns with the window keeps the earlier answer, so the ring comes back just as
    // it was before the switch.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QAbstractButton::focusInEvent(event);
}

} // namespace velk
