#pragma once

#include <QColor>
#include <QString>

namespace velk {

struct AppTheme;

// The one style sheet that gives Qt's own widgets the shapes and colours of the theme: buttons,
// text fields, menus, tool tips, scroll bars, cards and dividers.
QString appStyleSheet(const AppTheme& theme);

// Set on a button while it holds the focus a mouse press gave it: the sheet leaves its focus ring
// out, which shows where the keyboard is, not where the mouse was.
inline constexpr char kMouseFocusProperty[] = "mouseFocus";

// A colour for a style sheet, with its alpha.
QString cssColor(const QColor& color);
// The colour a state layer of the given opacity leaves over a background.
QColor overlay(const QColor& background, const QColor& layer, qreal opacity);

} // namespace velk
