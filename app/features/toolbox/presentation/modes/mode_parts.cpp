/*
 * Builds the icon buttons of the mode panels and keeps their icon colours in step with theme and
 * button kind. Text buttons carry their icon as a dynamic property, so one tint routine can redraw
 * them after a theme change or a change of kind. Tool buttons instead hold icon and emphasis in
 * their theme callback.
 */
#include "features/toolbox/presentation/modes/mode_parts.h"

#include "core/design/theme_context.h"

#include <QPushButton>
#include <QToolButton>

namespace velk::modeparts {

namespace mode_parts_style {
constexpr int iconSize = 18;
constexpr int iconButtonSize = 48;
constexpr int iconButtonIcon = 22;
} // namespace mode_parts_style

// Works on a copy of the colour, so the theme's own onSurface stays opaque.
QColor disabledColor(const AppTheme& theme)
{
    QColor color = theme.scheme.onSurface;
    color.setAlphaF(0.38);
    return color;
}

namespace {

// Expects a button from iconTextButton: without the modeIcon property the conversion yields 0 and
// the icon with that value is drawn. Filled buttons use onPrimary so that the icon stands out from
// the primary fill.
void tintModeButtonIcon(QPushButton* button)
{
    const AppTheme& theme = ThemeContext::of(button);
    const bool filled =
        button->property("appButton").toString() == AppButtonStyles::kindName(ButtonKind::filled);
    const auto icon = AppIcon(button->property("modeIcon").toInt());
    button->setIcon(AppIcons::icon(icon, filled ? theme.scheme.onPrimary : theme.scheme.primary,
                                   disabledColor(theme), mode_parts_style::iconSize));
}

} // namespace

QPushButton* iconTextButton(QWidget* parent, const QString& objectName, ButtonKind kind, AppIcon icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setProperty("modeIcon", int(icon));
    // The kind is applied before the theme callback is registered, because the tint depends on it.
    AppButtonStyles::setKind(button, kind);
    button->setIconSize(QSize(mode_parts_style::iconSize, mode_parts_style::iconSize));
    onThemeChanged(button, [button] { tintModeButtonIcon(button); });
    return button;
}

// Returns early when the kind is unchanged. Otherwise the kind must change first, since the tint
// reads it back from the button.
void setButtonKind(QPushButton* button, ButtonKind kind)
{
    if (button->property("appButton").toString() == AppButtonStyles::kindName(kind))
        return;
    AppButtonStyles::setKind(button, kind);
    tintModeButtonIcon(button);
}

QToolButton* iconButton(QWidget* parent, const QString& objectName, AppIcon icon, bool emphasised)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFixedSize(mode_parts_style::iconButtonSize, mode_parts_style::iconButtonSize);
    button->setIconSize(QSize(mode_parts_style::iconButtonIcon, mode_parts_style::iconButtonIcon));
    onThemeChanged(button, [button, icon, emphasised] {
        const AppTheme& theme = ThemeContext::of(button);
        button->setIcon(AppIcons::icon(icon, theme.scheme.primary, disabledColor(theme),
                                       mode_parts_style::iconButtonIcon));
        // Half of the 48 pixel side gives a radius of 24, which makes the background a circle. The
        // transparent border reserves the 2 pixels of the focus ring, so gaining focus does not
        // shift the icon. HexArgb is needed because the default colour name drops the alpha and
        // would paint the tint opaque.
        if (emphasised) {
            QColor tint = theme.scheme.primary;
            tint.setAlphaF(0.12);
            button->setStyleSheet(
                QStringLiteral(
                    "QToolButton { background: %1; border: 2px solid transparent; border-radius: %2px; }"
                    "QToolButton:focus { border-color: %3; }"
                    "QToolButton[mouseFocus=\"true\"]:focus { border-color: transparent; }")
                    .arg(tint.name(QColor::HexArgb))
                    .arg(mode_parts_style::iconButtonSize / 2)
                    .arg(theme.scheme.onSurface.name(QColor::HexArgb)));
        }
    });
    return button;
}

} // namespace velk::modeparts
