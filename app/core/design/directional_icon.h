#pragma once

#include "core/design/app_icons.h"

#include <QIcon>

#include <functional>

class QWidget;

namespace velk {

// A glyph drawn for a direction of reading: arrows and chevrons that point "back" or "on" are
// mirrored in a right-to-left layout.
QIcon directionalIcon(AppIcon icon, Qt::LayoutDirection direction, const QColor& color,
                      const QColor& disabledColor = QColor(), int size = 24);

// Calls `fn` whenever the widget's layout direction changes (a language switch), for as long as
// the widget lives.
void onLayoutDirectionChanged(QWidget* widget, std::function<void()> fn);

} // namespace velk
