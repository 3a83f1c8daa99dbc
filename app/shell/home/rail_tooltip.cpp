/*
 * Keeps a hidden label styled from the theme until showAt() fills, sizes and reveals it. The font
 * set by restyle() is also the one sizeFor() measures with, so a size taken before a theme change
 * may no longer fit.
 */
#include "shell/home/rail_tooltip.h"

#include "core/design/theme_context.h"

namespace velk {

namespace rail_tooltip_style {
constexpr int kPaddingHorizontal = 8;
constexpr int kPaddingVertical = 4;
constexpr int kRadius = 4;
} // namespace rail_tooltip_style

RailTooltip::RailTooltip(QWidget* parent) : QLabel(parent)
{
    // The style sheet selects by this name; renaming one without the other loses the styling.
    setObjectName(QStringLiteral("railTooltip"));
    setTextFormat(Qt::PlainText);
    // Lets the pointer reach whatever lies beneath the label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    hide();
    onThemeChanged(this, [this] { restyle(); });
}

void RailTooltip::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    setFont(theme.text.bodySmall.font(font()));
    setStyleSheet(
        QStringLiteral("QLabel#railTooltip { background-color: %1; color: %2; border-radius: %3px; "
                       "padding: %4px %5px; }")
            .arg(theme.scheme.inverseSurface.name(QColor::HexArgb), theme.scheme.onInverseSurface.name())
            .arg(rail_tooltip_style::kRadius)
            .arg(rail_tooltip_style::kPaddingVertical)
            .arg(rail_tooltip_style::kPaddingHorizontal));
}

QSize RailTooltip::sizeFor(const QString& text) const
{
    const QFontMetrics metrics(font());
    // A text 50 pixels wide needs 50 + 16 + 2 = 68.
    return {metrics.horizontalAdvance(text) + 2 * rail_tooltip_style::kPaddingHorizontal + 2,
            metrics.height() + 2 * rail_tooltip_style::kPaddingVertical};
}

void RailTooltip::showAt(const QString& text, QPoint topLeft)
{
    setText(text);
    setGeometry(QRect(topLeft, sizeFor(text)));
    // Keeps sibling widgets from covering it.
    raise();
    show();
}

} // namespace velk
