#pragma once

// The engraved zodiac dial: the sign symbols, the dial's geometry and its two painters (the static
// dial and the gleam that runs once around the rim). Angles are radians turning clockwise (y grows
// downwards), zero along +x; the conversions to Qt's counter-clockwise degrees live here only.

#include "features/wisdom/domain/zodiac.h"

#include <QColor>
#include <QConicalGradient>
#include <QList>
#include <QPainterPath>
#include <QPair>
#include <QRectF>

class QPainter;

namespace velk {

// The sign's astrological symbol on a 24 × 24 grid, to be stroked.
QPainterPath zodiacGlyph(ZodiacSign sign);

namespace zodiacDial {

// The dial is drawn on a grid of this many units across, whatever its size.
inline constexpr qreal gridSize = 320;
inline constexpr qreal rimRadius = 147;

// Centre angle of a sign's sector: aries at the top, the others clockwise, 30° apart.
qreal signAngle(ZodiacSign sign);
// (r·cos a, r·sin a).
QPointF polar(qreal r, qreal a);
// Qt's angle (degrees, counter-clockwise) for one of ours.
qreal qtDegrees(qreal clockwiseRadians);
// Adds an arc of the circle of radius r about the origin, from `start` over `sweep`, clockwise.
void addArc(QPainterPath& path, qreal r, qreal start, qreal sweep, bool moveFirst = true);
// A sweep gradient about `centre`: stop s lies at the angle s·2π + rotation, clockwise. Qt's
// conical gradient runs the other way, so its stops come reversed.
QConicalGradient sweepGradient(QPointF centre, qreal rotation, const QList<QPair<qreal, QColor>>& stops);
// The turn of a sign's label: along the radius reading outwards-clockwise, flipped in the lower
// half so that no label stands upside down.
qreal labelRotation(ZodiacSign sign);
// The label's text: the sign's title in the dial's locale, in capitals.
QString label(ZodiacSign sign, const QString& localeName);

struct Palette {
    QColor line, ink, accent, brassLight, brass, brassDeep;
    QColor sun[3];
};
Palette palette(bool dark);

// The gleam at progress t: its arc as (start, sweep), or nothing outside 0 < t < 1.
std::optional<QPair<qreal, qreal>> gleamArc(ZodiacSign sign, qreal t);

// The sun's rays in the dial's units, pointing straight up from the centre before they are turned.
QPainterPath sunLongRay();
QPainterPath sunShortRay();
QPainterPath sunLongVein();
QPainterPath sunShortVein();
inline constexpr int sunRayCount = 8;

} // namespace zodiacDial

// The static dial with a sign lit, filling the shorter side of the area (centred).
void paintEngravedDial(QPainter& painter, const QRectF& area, ZodiacSign sign, bool dark,
                       const QString& localeName);
// The rim gleam at progress t over the same area.
void paintRimReflection(QPainter& painter, const QRectF& area, ZodiacSign sign, qreal t);

} // namespace velk
