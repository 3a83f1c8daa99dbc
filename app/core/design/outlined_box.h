#pragma once

#include <QBrush>
#include <QRectF>

class QPainter;

namespace velk {

struct ColorScheme;

// The outlined box cards and panels paint for themselves: a 1 px outline-variant line through the
// middle of the edge pixels of `area`, so it lands whole on them, with corners of `radius`, over
// `fill`. The painter is left antialiased, with that pen and brush.
void paintOutlinedBox(QPainter& painter, const ColorScheme& scheme, const QRectF& area, qreal radius,
                      const QBrush& fill = Qt::NoBrush);

} // namespace velk
