/*
 * Shows a line of text as a clickable link on top of a plain button. The text, its measured size
 * and its accessible name all come from m_text, and measuring and painting share the widget's
 * font, so a change of text or theme ends by asking for both a new layout and a repaint. The focus
 * handler records how focus arrived, and painting reads that.
 */
#include "core/widgets/app_text_link.h"

#include "core/design/app_style_sheet.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>

namespace velk {

AppTextLink::AppTextLink(const QString& text, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    // The role first: naming the widget already creates its accessible interface.
    setAccessibleRole(this, QAccessible::Link);
    setLinkText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // An empty std::function throws when called, so a link without an action gets no connection.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    onThemeChanged(this, [this] { restyle(); });
}

void AppTextLink::setLinkText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void AppTextLink::restyle()
{
    setFont(AppTypography::linkText(ThemeContext::of(this)).font(font()));
    updateGeometry();
    update();
}

QSize AppTextLink::sizeHint() const
{
    // Text 100 wide asks for 100 + 16 + 2 = 118, and painting then has 118 - 16 = 102 for it. Text
    // 20 wide gives 38, raised to 48.
    const QFontMetrics metrics(font());
    // A pixel of slack: eliding must never cut a text that was measured to fit.
    return {std::max(kMinimumSize, metrics.horizontalAdvance(m_text) + 2 * kPadding + 2),
            std::max(kMinimumSize, metrics.height())};
}

void AppTextLink::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    const TextStyle link = AppTypography::linkText(theme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // m_keyboardFocus keeps its value after focus leaves, so it counts only together with
    // hasFocus().
    if (isDown() || underMouse() || (hasFocus() && m_keyboardFocus)) {
        QColor layer = link.color;
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 4, 0, -4), 8, 8);
    }
    QColor color = link.color;
    if (!isEnabled())
        color.setAlphaF(0.38);
    painter.setPen(color);
    painter.setFont(font());
    drawPlainLine(painter, rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter,
                  fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 2 * kPadding),
                  layoutDirection());
}

void AppTextLink::focusInEvent(QFocusEvent* event)
{
    // Coming back to the window is not a new way of focusing: the earlier value stays, and with it
    // the highlight.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QAbstractButton::focusInEvent(event);
}

void AppTextLink::changeEvent(QEvent* event)
{
    // The theme is looked up for this widget, so a new parent calls for a fresh lookup.
    if (event->type() == QEvent::ParentChange)
        restyle();
    QAbstractButton::changeEvent(event);
}

} // namespace velk
