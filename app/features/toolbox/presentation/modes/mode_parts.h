#pragma once

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"

#include <QPointer>
#include <QString>

class QAbstractButton;
class QPushButton;
class QToolButton;
class QWidget;

namespace velk {

struct AppTheme;

// Small pieces the mode panels share.
namespace modeparts {

// The disabled tint of icons on the current theme.
QColor disabledColor(const AppTheme& theme);

// A push button of the kind with an icon tinted for its state; the icon follows the theme.
QPushButton* iconTextButton(QWidget* parent, const QString& objectName, ButtonKind kind, AppIcon icon);
// Changes such a button's kind, its icon tint with it.
void setButtonKind(QPushButton* button, ButtonKind kind);

// A 48 by 48 icon button with a tool tip; the icon follows the theme. `emphasised` puts it on a
// light tint of the primary colour.
QToolButton* iconButton(QWidget* parent, const QString& objectName, AppIcon icon, bool emphasised = false);

// Whether a panel that awaited something may go on: it still exists and was not torn down.
template <typename T> bool stillShown(const QPointer<T>& panel)
{
    return !panel.isNull();
}

} // namespace modeparts
} // namespace velk
