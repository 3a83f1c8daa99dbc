/*
 * Paints one clickable card by hand: background, hover or press tint, outline, leading icon, text
 * and forward arrow. The setters and the hover and focus handlers store state and lead to a
 * repaint; paintEvent() then combines that state with the current theme. The subtitle also affects
 * layout, because its presence decides between two fixed heights. Positions are worked out for
 * left-to-right reading and flipped at the end for right-to-left.
 */
#include "shell/home/personal_menu_entry.h"

#include "core/design/theme_context.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace velk {

namespace personal_menu_entry_style {
constexpr int kHeight = 56;
constexpr int kHeightWithSubtitle = 72;
constexpr int kPaddingHorizontal = 16;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;
constexpr int kTrailingGap = 16;
// At this width 48 pixels remain for text: 160 less 56 on the leading side (16 + 24 + 16) and 56
// on the trailing side.
constexpr int kMinimumWidth = 160;
constexpr double kBorderWidth = 1;
constexpr double kHoverOpacity = 0.08;
constexpr double kPressedOpacity = 0.12;
constexpr double kDisabledOpacity = 0.38;
constexpr double kFocusRingWidth = 2;
} // namespace personal_menu_entry_style

PersonalMenuEntry::PersonalMenuEntry(AppIcon icon, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Requests the HoverEnter and HoverLeave events that event() turns into m_hovered.
    setAttribute(Qt::WA_Hover);
    // With a fixed vertical policy the layout takes the height straight from sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours and fonts are looked up at each paint, so a theme change needs only a repaint.
    onThemeChanged(this, [this] { update(); });
}

// Painting uses m_title; the button text and accessible name carry the same string to the base
// class and to screen readers. The height does not depend on the title, so no new layout is
// requested.
void PersonalMenuEntry::setTitle(const QString& title)
{
    m_title = title;
    setText(title);
    setAccessibleName(title);
    update();
}

void PersonalMenuEntry::setSubtitle(const QString& subtitle)
{
    // An unchanged subtitle costs neither a layout pass nor a repaint.
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    // Gaining or losing the subtitle switches the height between 56 and 72, so the layout has to
    // ask for the size hint again.
    updateGeometry();
    update();
}

QSize PersonalMenuEntry::sizeHint() const
{
    return {personal_menu_entry_style::kMinimumWidth, m_subtitle.isEmpty()
                                                          ? personal_menu_entry_style::kHeight
                                                          : personal_menu_entry_style::kHeightWithSubtitle};
}

QSize PersonalMenuEntry::minimumSizeHint() const
{
    return sizeHint();
}

bool PersonalMenuEntry::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    // Hover is only observed here; the base class must still get the event for its own button
    // handling.
    return QAbstractButton::event(event);
}

void PersonalMenuEntry::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = theme.card.radius;
    // Inset by half the border width, so that the one-pixel stroke, centred on the path, lies
    // wholly inside the widget.
    const QRectF card = QRectF(rect()).adjusted(
        personal_menu_entry_style::kBorderWidth / 2, personal_menu_entry_style::kBorderWidth / 2,
        -personal_menu_entry_style::kBorderWidth / 2, -personal_menu_entry_style::kBorderWidth / 2);
    QPainterPath outline;
    outline.addRoundedRect(card, radius, radius);
    painter.fillPath(outline, theme.card.color);
    // A press wins over hover (0.12 against 0.08), and a disabled entry gets no tint even under
    // the pointer.
    if (isEnabled() && (m_hovered || isDown())) {
        QColor layer = s.onSurface;
        layer.setAlphaF(isDown() ? personal_menu_entry_style::kPressedOpacity
                                 : personal_menu_entry_style::kHoverOpacity);
        painter.fillPath(outline, layer);
    }
    const bool ring = hasFocus() && m_keyboardFocus;
    painter.setPen(QPen(ring ? s.primary : s.outlineVariant, ring ? personal_menu_entry_style::kFocusRingWidth
                                                                  : personal_menu_entry_style::kBorderWidth));
    painter.drawPath(outline);

    // Set after the card and outline are drawn, so a disabled entry fades only its icons and text.
    if (!isEnabled())
        painter.setOpacity(personal_menu_entry_style::kDisabledOpacity);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. In a width of 160,
    // the leading icon at x 16 ends at 39 and moves to 160 - 39 - 1 = 120, again 16 pixels from
    // its edge.
    auto mirrored = [rtl, w](QRect r) {
        return rtl ? QRect(w - r.right() - 1, r.top(), r.width(), r.height()) : r;
    };
    const int iconTop = (height() - personal_menu_entry_style::kIconSize) / 2;
    const QRect leading =
        mirrored(QRect(personal_menu_entry_style::kPaddingHorizontal, iconTop,
                       personal_menu_entry_style::kIconSize, personal_menu_entry_style::kIconSize));
    AppIcons::paint(painter, leading, m_icon, s.onSurfaceVariant);
    const QRect trailing = mirrored(
        QRect(w - personal_menu_entry_style::kPaddingHorizontal - personal_menu_entry_style::kIconSize,
              iconTop, personal_menu_entry_style::kIconSize, personal_menu_entry_style::kIconSize));
    // The forward arrow points to where reading goes on.
    if (rtl) {
        // The flip must end with the arrow; without the restore the title and subtitle would be
        // drawn mirrored too.
        painter.save();
        painter.translate(trailing.center().x() * 2 + 1, 0);
        painter.scale(-1, 1);
        AppIcons::paint(painter, trailing, AppIcon::forward, s.onSurfaceVariant);
        painter.restore();
    } else {
        AppIcons::paint(painter, trailing, AppIcon::forward, s.onSurfaceVariant);
    }

    const int textStart = personal_menu_entry_style::kPaddingHorizontal +
                          personal_menu_entry_style::kIconSize + personal_menu_entry_style::kIconGap;
    // Below a width of 112 the fixed parts use up the row; the clamp keeps the text width from
    // going negative.
    const int textWidth =
        std::max(0, w - textStart - personal_menu_entry_style::kTrailingGap -
                        personal_menu_entry_style::kIconSize - personal_menu_entry_style::kPaddingHorizontal);
    const QFont titleFont = theme.text.bodyLarge.font(font());
    const QFontMetrics titleMetrics(titleFont);
    // Absolute, or the painter would mirror it back in a right-to-left layout.
    const Qt::Alignment horizontal = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    if (m_subtitle.isEmpty()) {
        painter.setFont(titleFont);
        painter.setPen(s.onSurface);
        painter.drawText(mirrored(QRect(textStart, 0, textWidth, height())), horizontal | Qt::AlignVCenter,
                         titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
        return;
    }
    const QFont subtitleFont = theme.text.bodyMedium.font(font());
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Both lines are centred as one block. With line heights of 24 and 20 in a 72-pixel card, the
    // title starts at 14 and the subtitle at 38.
    const int block = titleMetrics.height() + subtitleMetrics.height();
    const int top = (height() - block) / 2;
    painter.setFont(titleFont);
    painter.setPen(s.onSurface);
    painter.drawText(mirrored(QRect(textStart, top, textWidth, titleMetrics.height())),
                     horizontal | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(s.onSurfaceVariant);
    painter.drawText(
        mirrored(QRect(textStart, top + titleMetrics.height(), textWidth, subtitleMetrics.height())),
        horizontal | Qt::AlignVCenter, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

void PersonalMenuEntry::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // Remembers how focus arrived, so paintEvent() draws the ring for Tab, Backtab or a shortcut
    // but not after a click. Focus gained for another reason, such as the window becoming active
    // again, clears the flag.
    m_keyboardFocus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace velk
