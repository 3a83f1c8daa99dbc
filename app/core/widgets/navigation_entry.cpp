/*
 * Draws a clickable row by hand on top of QAbstractButton, which supplies clicks and the pressed
 * state. The setters store the texts, while event and focusInEvent maintain the hover and
 * keyboard-focus flags that paintEvent reads. Painting goes from background and highlight to
 * border or ring, then icon, chevron and finally the texts through paintTexts. Positions are
 * worked out for left to right and mirrored at the last moment. Colours are read from the theme at
 * each paint, so a theme change needs no more than update().
 */
#include "core/widgets/navigation_entry.h"

#include "core/design/theme_context.h"
#include "core/widgets/keyboard_navigation.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

#include <algorithm>

namespace velk {

namespace navigation_entry_style {
constexpr int kHeight = 56;
constexpr int kHeightWithSubtitle = 72;
constexpr int kPaddingHorizontal = 16;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;
constexpr int kTrailingGap = 16;
constexpr int kMinimumWidth = 160;
constexpr double kBorderWidth = 1;
constexpr double kHoverOpacity = 0.08;
constexpr double kPressedOpacity = 0.12;
constexpr double kDisabledOpacity = 0.38;
constexpr double kFocusRingWidth = 2;
} // namespace navigation_entry_style

NavigationEntry::NavigationEntry(AppIcon icon, Frame frame, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_frame(frame)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Without this attribute Qt sends no HoverEnter or HoverLeave, and event() would never set
    // m_hovered.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onThemeChanged(this, [this] { update(); });
}

void NavigationEntry::setTitle(const QString& title)
{
    m_title = title;
    setText(title);
    setAccessibleName(title);
    update();
}

void NavigationEntry::setSubtitle(const QString& subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    // The first subtitle raises the hint from 56 to 72 and clearing it lowers it again, so the
    // parent layout has to ask anew.
    updateGeometry();
    update();
}

QSize NavigationEntry::sizeHint() const
{
    using namespace navigation_entry_style;
    // The vertical policy is Fixed, so this height is what a layout gives the row; the width is a
    // lower bound, since minimumSizeHint returns the same size.
    return {kMinimumWidth, m_subtitle.isEmpty() ? kHeight : kHeightWithSubtitle};
}

bool NavigationEntry::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    // Hover is only noted above; the base class still has to see the event.
    return QAbstractButton::event(event);
}

void NavigationEntry::focusInEvent(QFocusEvent* event)
{
    // Coming back to the window says nothing about how the row was first focused, so the flag
    // keeps its earlier value and the ring returns only if it was there before.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QAbstractButton::focusInEvent(event);
}

// Works in the row's own coordinates: the card's rectangle is shifted by -pos(), so for a row at y
// 56 the card's top lies at -56. The intersection then trims only where the row reaches a rounded
// corner. The card must be the direct parent and carry the "appCard" property; otherwise the plain
// rectangle is used.
QPainterPath NavigationEntry::rowHighlightShape() const
{
    QPainterPath own;
    own.addRect(QRectF(rect()));
    const QWidget* card = parentWidget();
    if (!card || !card->property("appCard").isValid())
        return own;
    const qreal border = card->property("appCard").toString() == QLatin1String("outlined") ? 1 : 0;
    // The highlight stays within the border, so its radius shrinks by the border's width: a card
    // radius of 12 with a border of 1 leaves 11, and never less than 0.
    const qreal radius = std::max<qreal>(0, ThemeContext::of(this).card.radius - border);
    QPainterPath inside;
    inside.addRoundedRect(
        QRectF(card->rect()).adjusted(border, border, -border, -border).translated(-QPointF(pos())), radius,
        radius);
    return own.intersected(inside);
}

void NavigationEntry::paintEvent(QPaintEvent*)
{
    using namespace navigation_entry_style;
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool ring = hasFocus() && m_keyboardFocus;
    QColor layer = s.onSurface;
    layer.setAlphaF(isDown() ? kPressedOpacity : kHoverOpacity);
    const bool highlighted = isEnabled() && (m_hovered || isDown());
    if (m_frame == Frame::ownCard) {
        const double radius = theme.card.radius;
        // A pen is centred on its path, so insetting by half the border keeps the 1 pixel line
        // within the widget instead of having its outer half clipped.
        const QRectF card =
            QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
        QPainterPath outline;
        outline.addRoundedRect(card, radius, radius);
        painter.fillPath(outline, theme.card.color);
        if (highlighted)
            painter.fillPath(outline, layer);
        painter.setPen(QPen(ring ? s.primary : s.outlineVariant, ring ? kFocusRingWidth : kBorderWidth));
        painter.drawPath(outline);
    } else {
        if (highlighted)
            painter.fillPath(rowHighlightShape(), layer);
        if (ring) {
            painter.setPen(QPen(s.primary, kFocusRingWidth));
            painter.drawRect(QRectF(rect()).adjusted(kFocusRingWidth / 2, kFocusRingWidth / 2,
                                                     -kFocusRingWidth / 2, -kFocusRingWidth / 2));
        }
    }

    // Set after the frame is drawn, so the dimming reaches the icon, the chevron and the texts
    // while the card and its border keep full strength.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    auto mirrored = [rtl, w](QRect r) {
        // QRect::right() is the last pixel inside, hence the extra 1. In a row 300 wide, an icon
        // covering 16 to 39 moves to 300 - 39 - 1 = 260, which again leaves 16 beyond its far
        // edge.
        return rtl ? QRect(w - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    const int iconTop = (height() - kIconSize) / 2;
    AppIcons::paint(painter, mirrored(QRect(kPaddingHorizontal, iconTop, kIconSize, kIconSize)), m_icon,
                    s.onSurfaceVariant);
    const QRect trailing = mirrored(QRect(w - kPaddingHorizontal - kIconSize, iconTop, kIconSize, kIconSize));
    // The chevron points to where reading goes on.
    if (rtl) {
        // scale(-1, 1) mirrors about x = 0, so without the translate the chevron would be drawn at
        // negative x. The restore keeps the flip away from the texts painted later.
        painter.save();
        painter.translate(trailing.center().x() * 2 + 1, 0);
        painter.scale(-1, 1);
        AppIcons::paint(painter, trailing, AppIcon::forward, s.onSurfaceVariant);
        painter.restore();
    } else {
        AppIcons::paint(painter, trailing, AppIcon::forward, s.onSurfaceVariant);
    }

    const int textStart = kPaddingHorizontal + kIconSize + kIconGap;
    // At a width of 300 the text starts at 56 and gets 300 - 56 - 16 - 24 - 16 = 188. A row too
    // narrow for any text gets 0 rather than a negative width.
    const int textWidth = std::max(0, w - textStart - kTrailingGap - kIconSize - kPaddingHorizontal);
    paintTexts(painter, textStart, textWidth);
}

void NavigationEntry::paintTexts(QPainter& painter, int textStart, int textWidth) const
{
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    auto mirrored = [rtl, w](QRect r) {
        return rtl ? QRect(w - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    const QFont titleFont = theme.text.bodyLarge.font(font());
    // The texts are elided with the metrics of the very font they are drawn in; other metrics
    // would cut them too early or too late.
    const QFontMetrics titleMetrics(titleFont);
    // Absolute, or the painter would mirror it back in a right-to-left layout.
    const Qt::Alignment horizontal = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    painter.setFont(titleFont);
    painter.setPen(s.onSurface);
    if (m_subtitle.isEmpty()) {
        painter.drawText(mirrored(QRect(textStart, 0, textWidth, height())), horizontal | Qt::AlignVCenter,
                         titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
        return;
    }
    const QFont subtitleFont = theme.text.bodyMedium.font(font());
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Title and subtitle are centred as one block, with the subtitle starting right where the
    // title's line height ends.
    const int top = (height() - titleMetrics.height() - subtitleMetrics.height()) / 2;
    painter.drawText(mirrored(QRect(textStart, top, textWidth, titleMetrics.height())),
                     horizontal | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(s.onSurfaceVariant);
    painter.drawText(
        mirrored(QRect(textStart, top + titleMetrics.height(), textWidth, subtitleMetrics.height())),
        horizontal | Qt::AlignVCenter, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

} // namespace velk
