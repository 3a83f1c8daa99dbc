#pragma once

// The wisdom tools' drawings: the small tool glyph, the faint watermark motifs and the
// constellation table they share. Angles here turn clockwise (y grows downwards).

#include "features/wisdom/domain/zodiac.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRectF>

#include <optional>

class QPainter;

namespace velk {

enum class WisdomWatermarkKind { fortune, iching, zodiac };

// A sign's constellation: polylines of whole-number points centred on the figure.
using ZodiacAsterism = QList<QList<QPoint>>;
const ZodiacAsterism& zodiacAsterism(ZodiacSign sign);
// The distinct points of the polylines, in order of first appearance.
QList<QPoint> zodiacAsterismStars(ZodiacSign sign);

// The motif's design box (width × height) by kind.
QSizeF watermarkDesignBox(WisdomWatermarkKind kind);
// Where the motif's box lands in an area: scaled to fit, vertically centred, 12 px from the end
// edge. Nothing when the area is too small for any motif.
std::optional<QRectF> watermarkPlacement(WisdomWatermarkKind kind, const QSizeF& area,
                                         Qt::LayoutDirection direction);

// The fortune and zodiac glyphs stroked in a square of the shorter side; the I Ching glyph is an
// icon of the icon set and is drawn by the caller.
void paintWisdomGlyph(QPainter& painter, const QRectF& rect, WisdomWatermarkKind kind, const QColor& color);
// The kind's motif placed in the area (painter coordinates start at the area's top left).
void paintWisdomWatermark(QPainter& painter, const QSizeF& area, WisdomWatermarkKind kind,
                          const QColor& color, Qt::LayoutDirection direction);

} // namespace velk
