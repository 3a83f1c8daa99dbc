#pragma once

#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"

#include <QPainter>
#include <QWidget>

namespace velk {

// The ring a painted control draws while it holds the keyboard focus: the same 2 px on-surface
// line the style sheet gives buttons, so a keyboard user sees where Tab went on every control.
// A control a mouse press focused shows none: the ring is for the keyboard.
inline bool showsFocusRing(const QWidget* widget)
{
    return widget->hasFocus() && !widget->property(kMouseFocusProperty).toBool();
}

inline void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& box, qreal radius)
{
    if (!showsFocusRing(widget))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeContext::of(widget).scheme.onSurface, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace velk
