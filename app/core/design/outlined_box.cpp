/*
 * Draws a rounded rectangle with a thin outline and an optional fill.
 */
#include "core/design/outlined_box.h"

#include "core/design/color_scheme.h"

#include <QPainter>
#include <QPen>

namespace velk {

void paintOutlinedBox(QPainter& painter, const ColorScheme& scheme, const QRectF& area, qreal radius,
                      const QBrush& fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(fill);
    // An area from 0 to 100 becomes 0.5 to 99.5, so the line covers pixels 0 and 99.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace velk
