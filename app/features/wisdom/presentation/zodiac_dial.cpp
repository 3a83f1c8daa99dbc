/*
 * Paints the zodiac dial as vector art in a fixed grid around the origin, then scales it to the
 * given area. paintEngravedDial centres the origin and layers the selected sector, the rings, the
 * twelve signs and the sun, so the helpers it calls work in grid units and rely on that transform.
 * Angles are radians turning clockwise from the right, and addArc and sweepGradient convert them
 * to Qt's counter-clockwise degrees. paintRimReflection draws the moving gleam in a pass of its
 * own and scales it by hand, so it needs the same area to land on the rim.
 */
#include "features/wisdom/presentation/zodiac_dial.h"

#include "features/wisdom/domain/wisdom_text.h"
#include "features/wisdom/presentation/wisdom_painters.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <functional>

namespace velk {

namespace zodiac_dial_style {
constexpr qreal sunInner = 40.8;
constexpr qreal symbolsInner = 43;
constexpr qreal symbolRadius = 62.3;
constexpr qreal constellationsInner = 82;
constexpr qreal asterismRadius = 102.5;
constexpr qreal labelsInner = 126;
constexpr qreal labelRadius = 136;
constexpr qreal labelsOuter = 143.6;
// A sign spans 30 degrees, so its sector reaches 15 degrees to either side of its angle.
constexpr qreal halfSector = M_PI / 12;
constexpr qreal fineDotRadius = 123.2;
constexpr qreal coarseDotRadius = 79;
constexpr int fineDots = 120;
constexpr qreal tickFrom = 146;
constexpr qreal tickTo = 149.8;
constexpr qreal labelSize = 8.8;
constexpr int labelWeight = 600;
constexpr qreal labelSpacing = 0.7;
constexpr qreal labelMaxWidth = 61;
// Text is shaped at a large size and scaled down: hinting at 8.8 px would move glyphs on the grid.
constexpr qreal labelShapeScale = 10;
// Applied to glyphs drawn in a 24-unit box, which makes a symbol's box 25.5 dial units wide.
constexpr qreal symbolScale = 1.0625;
constexpr qreal glyphGrid = 24;
constexpr qreal gleamLength = 0.62;
constexpr qreal gleamWidth = 1.9;
constexpr qreal gleamOpacity = 0.46;
constexpr qreal sunGradientRadius = 39;
constexpr qreal rimGradientRotation = -0.61;
} // namespace zodiac_dial_style

namespace {

QColor zodiacDialAlpha(QColor c, qreal opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// A stroke with round ends and joins.
QPen zodiacDialPen(const QBrush& brush, qreal width)
{
    return QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The box is centred on the origin, so a circle or arc built from it lies on the dial only after
// the painter has been moved to the dial's centre.
QRectF zodiacDialDisc(qreal r)
{
    return QRectF(-r, -r, 2 * r, 2 * r);
}

// An eight-pointed star: long points every quarter turn, short ones between.
void zodiacDialSpark(QPainter& painter, QPointF centre, const QColor& color, qreal r)
{
    QPainterPath star;
    for (int k = 0; k < 8; ++k) {
        // Even steps use the full radius and odd ones 0.24 of it, starting straight up. With r =
        // 2.35 the short points lie about 0.56 from the centre.
        const QPointF p = centre + zodiacDial::polar(k % 2 == 0 ? r : 0.24 * r, k * M_PI / 4 - M_PI / 2);
        if (k == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closeSubpath();
    painter.fillPath(star, color);
}

void zodiacDialCircle(QPainter& painter, qreal r, const QPen& pen)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(zodiacDialDisc(r));
}

void zodiacDialSelection(QPainter& painter, ZodiacSign sign, bool dark, const zodiacDial::Palette& colors)
{
    using namespace zodiac_dial_style;
    const qreal theta = zodiacDial::signAngle(sign);
    QPainterPath sector;
    zodiacDial::addArc(sector, zodiacDial::rimRadius, theta - halfSector, 2 * halfSector);
    // Runs back along the inner edge. Without an initial move, arcTo joins it to the end of the
    // outer arc with a straight side, and closing the path adds the other side.
    zodiacDial::addArc(sector, symbolsInner, theta + halfSector, -2 * halfSector, false);
    sector.closeSubpath();
    const QRectF bounds = sector.boundingRect();
    QLinearGradient fill(bounds.topLeft(), bounds.bottomRight());
    fill.setColorAt(0, zodiacDialAlpha(colors.brass, dark ? 0.19 : 0.13));
    fill.setColorAt(0.5, zodiacDialAlpha(colors.brassLight, dark ? 0.11 : 0.27));
    fill.setColorAt(1, zodiacDialAlpha(colors.brass, dark ? 0.15 : 0.09));
    painter.fillPath(sector, fill);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(zodiacDialPen(zodiacDialAlpha(colors.accent, 0.59), 0.85));
    painter.drawPath(sector);
    // The rim ring is painted later along the same radius, 1.45 wide against 2.05 here, so this
    // accent shows as a border of 0.3 on each side of the brass.
    QPainterPath outer;
    zodiacDial::addArc(outer, zodiacDial::rimRadius, theta - halfSector, 2 * halfSector);
    painter.setPen(zodiacDialPen(colors.accent, 2.05));
    painter.drawPath(outer);
}

void zodiacDialRings(QPainter& painter, bool dark, const zodiacDial::Palette& colors)
{
    using namespace zodiac_dial_style;
    // The first and last stops share a colour, so the sweep closes without a visible seam.
    const QList<QPair<qreal, QColor>> rimStops{
        {0, colors.brassDeep},     {0.17, dark ? colors.brassLight : colors.brass},
        {0.24, colors.brassLight}, {0.39, colors.brass},
        {0.59, colors.brassDeep},  {0.76, colors.brassLight},
        {1, colors.brassDeep}};
    const QConicalGradient rim = zodiacDial::sweepGradient(QPointF(0, 0), rimGradientRotation, rimStops);
    zodiacDialCircle(painter, zodiacDial::rimRadius, zodiacDialPen(rim, 1.45));
    const QColor ring = zodiacDialAlpha(colors.line, 0.69);
    zodiacDialCircle(painter, labelsOuter, zodiacDialPen(ring, 0.6));
    zodiacDialCircle(painter, labelsInner, zodiacDialPen(ring, 0.9));
    zodiacDialCircle(painter, constellationsInner, zodiacDialPen(ring, 0.87));
    zodiacDialCircle(painter, symbolsInner, zodiacDialPen(ring, 1.1));
    zodiacDialCircle(painter, sunInner, zodiacDialPen(zodiacDialAlpha(colors.line, 0.57), 0.63));

    painter.setPen(Qt::NoPen);
    painter.setBrush(zodiacDialAlpha(colors.line, 0.78));
    for (int i = 0; i < fineDots; ++i) {
        // 120 dots put one every 3 degrees; the even ones also get a partner on the inner circle,
        // every 6 degrees.
        const qreal a = i * 2 * M_PI / fineDots;
        painter.drawEllipse(zodiacDial::polar(fineDotRadius, a), 0.37, 0.37);
        if (i % 2 == 0)
            painter.drawEllipse(zodiacDial::polar(coarseDotRadius, a), 0.43, 0.43);
    }
    painter.setPen(zodiacDialPen(colors.line, 0.85));
    for (ZodiacSign quarter :
         {ZodiacSign::aries, ZodiacSign::cancer, ZodiacSign::libra, ZodiacSign::capricorn}) {
        // The tick sits at the start of the sign's sector, not its middle, in line with the
        // dividing line paintEngravedDial draws there.
        const qreal a = zodiacDial::signAngle(quarter) - halfSector;
        painter.drawLine(zodiacDial::polar(tickFrom, a), zodiacDial::polar(tickTo, a));
    }
}

// Draws the sign's star figure turned with the dial, so its top faces outward. The figure's points
// are taken relative to its own origin, which lands on the asterism radius.
void zodiacDialAsterism(QPainter& painter, ZodiacSign sign, bool selected, const zodiacDial::Palette& colors)
{
    using namespace zodiac_dial_style;
    const QColor color = selected ? colors.accent : colors.ink;
    painter.save();
    // QPainter turns clockwise, so the angle keeps its sign here, unlike in arcs. The quarter turn
    // cancels the upward shift that follows: for angle 0 the painter turns 90 degrees, and moving
    // up by 102.5 lands at the right of the dial.
    painter.rotate(qRadiansToDegrees(zodiacDial::signAngle(sign) + M_PI / 2));
    painter.translate(0, -asterismRadius);
    painter.setPen(zodiacDialPen(zodiacDialAlpha(color, selected ? 0.87 : 0.64), 0.76));
    painter.setBrush(Qt::NoBrush);
    for (const QList<QPoint>& line : zodiacAsterism(sign)) {
        QPolygonF poly;
        for (const QPoint& p : line)
            poly.append(QPointF(p));
        painter.drawPolyline(poly);
    }
    const QList<QPoint> stars = zodiacAsterismStars(sign);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = 0; i < stars.size(); ++i) {
        // The second star in the list becomes the spark, so the order of zodiacAsterismStars
        // matters. The spark is filled as a path and leaves the painter's pen and brush alone, so
        // the stars after it still draw as plain discs.
        if (i == 1) {
            zodiacDialSpark(painter, QPointF(stars[i]), color, selected ? 2.9 : 2.35);
            continue;
        }
        const qreal r = i % 2 == 0 ? 1.12 : 0.86;
        painter.drawEllipse(QPointF(stars[i]), r, r);
    }
    painter.restore();
}

QFont zodiacDialLabelFont()
{
    using namespace zodiac_dial_style;
    QFont font = QGuiApplication::font();
    // Size and letter spacing grow by the same factor, giving 88 px and 7 px, so that
    // zodiacDialLabel can scale the outline back down without changing its proportions.
    font.setPixelSize(qRound(labelSize * labelShapeScale));
    font.setWeight(QFont::Weight(labelWeight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, labelSpacing * labelShapeScale);
    font.setKerning(true);
    return font;
}

void zodiacDialLabel(QPainter& painter, ZodiacSign sign, const QString& localeName, bool selected,
                     const zodiacDial::Palette& colors)
{
    using namespace zodiac_dial_style;
    const QString text = zodiacDial::label(sign, localeName);
    const QFont font = zodiacDialLabelFont();
    const QFontMetricsF metrics(font);
    // Letter spacing follows the last letter too; it is not part of the word's width.
    const qreal width = (metrics.horizontalAdvance(text) - labelSpacing * labelShapeScale) / labelShapeScale;
    // Shrinks a word that is too long and never enlarges a short one: a width of 76.25 gives 61 /
    // 76.25 = 0.8.
    const qreal fit = width > labelMaxWidth ? labelMaxWidth / width : 1.0;
    QPainterPath path;
    path.addText(0, 0, font, text);
    painter.save();
    painter.translate(zodiacDial::polar(labelRadius, zodiacDial::signAngle(sign)));
    painter.rotate(qRadiansToDegrees(zodiacDial::labelRotation(sign)));
    painter.scale(fit / labelShapeScale, fit / labelShapeScale);
    // Puts the point midway between ascent and descent on the label radius. This and the shift
    // below are in the enlarged text units, because the scale is already in force.
    const qreal baseline = (metrics.ascent() - metrics.descent()) / 2;
    painter.translate(-width * labelShapeScale / 2, baseline);
    painter.fillPath(path, selected ? colors.accent : colors.ink);
    painter.restore();
}

// Draws the sign's glyph upright wherever it sits on the dial; unlike the asterism and the label,
// it is moved but not rotated.
void zodiacDialSymbol(QPainter& painter, ZodiacSign sign, bool selected, const zodiacDial::Palette& colors)
{
    using namespace zodiac_dial_style;
    const QPainterPath glyph = zodiacGlyph(sign);
    painter.save();
    painter.translate(zodiacDial::polar(symbolRadius, zodiacDial::signAngle(sign)));
    painter.scale(symbolScale, symbolScale);
    // Brings the middle of the glyph's box, (12, 12), onto the symbol's place. It has to follow
    // the scale, since the shift is in glyph units.
    painter.translate(-glyphGrid / 2, -glyphGrid / 2);
    painter.setBrush(Qt::NoBrush);
    if (!selected) {
        painter.setPen(zodiacDialPen(zodiacDialAlpha(colors.ink, 0.89), 1.83));
        painter.drawPath(glyph);
    } else {
        // Three strokes build the engraved look: a faint offset shadow, the accent, and a brass
        // gradient on top. The brass is 1.38 wide over an accent of 2.42, which leaves an accent
        // edge of 0.52 on each side, so the order must stay.
        painter.setPen(zodiacDialPen(zodiacDialAlpha(colors.accent, 0.44), 2.55));
        painter.drawPath(glyph.translated(0.38, 0.52));
        painter.setPen(zodiacDialPen(colors.accent, 2.42));
        painter.drawPath(glyph);
        QLinearGradient shine(QPointF(0, 0), QPointF(glyphGrid, glyphGrid));
        shine.setColorAt(0, colors.brassLight);
        shine.setColorAt(0.5, colors.brass);
        shine.setColorAt(1, colors.brassLight);
        painter.setPen(zodiacDialPen(shine, 1.38));
        painter.drawPath(glyph);
    }
    painter.restore();
}

void zodiacDialSun(QPainter& painter, bool dark, const zodiacDial::Palette& colors)
{
    using namespace zodiac_dial_style;
    const qreal r = sunGradientRadius;
    QLinearGradient sun(QPointF(-r, -r), QPointF(r, r));
    sun.setColorAt(0, colors.sun[0]);
    sun.setColorAt(0.54, colors.sun[1]);
    sun.setColorAt(1, colors.sun[2]);
    const QBrush brush(sun);

    // Each ray is drawn turned; its gradient stays fixed to the dial, so the brush turns back.
    const auto eachRay = [&painter, &brush](qreal offset, const std::function<void(const QBrush&)>& draw) {
        for (int k = 0; k < zodiacDial::sunRayCount; ++k) {
            // Rays are 45 degrees apart, and the 0.1 turns the whole set back by 4.5 degrees. An
            // offset of 22.5 degrees places the short rays midway between the long ones, the first
            // at 18 degrees.
            const qreal degrees = qRadiansToDegrees((k - 0.1) * M_PI / 4 + offset);
            painter.save();
            painter.rotate(degrees);
            QBrush fixed = brush;
            fixed.setTransform(QTransform().rotate(-degrees));
            draw(fixed);
            painter.restore();
        }
    };
    const QPainterPath longRay = zodiacDial::sunLongRay();
    const QPainterPath shortRay = zodiacDial::sunShortRay();
    const QPainterPath longVein = zodiacDial::sunLongVein();
    const QPainterPath shortVein = zodiacDial::sunShortVein();
    painter.setBrush(Qt::NoBrush);
    eachRay(M_PI / 8, [&](const QBrush& b) { painter.fillPath(shortRay, b); });
    eachRay(0, [&](const QBrush& b) {
        painter.setPen(zodiacDialPen(b, 1.05));
        painter.drawPath(longRay);
    });
    eachRay(0, [&](const QBrush& b) {
        painter.setPen(zodiacDialPen(b, 0.61));
        painter.drawPath(longVein);
    });
    const QColor veinColor = zodiacDialAlpha(colors.accent, dark ? 0.56 : 0.63);
    eachRay(M_PI / 8, [&](const QBrush&) {
        painter.setPen(zodiacDialPen(veinColor, 0.55));
        painter.drawPath(shortVein);
    });
    // Comes after the rays so that its stroke, from about 11.4 to 12.9 units out, covers their
    // feet. It also leaves the brush empty, which keeps the open arcs below from being filled.
    zodiacDialCircle(painter, 12.15, zodiacDialPen(brush, 1.55));
    QPainterPath highlights;
    // Two separate arcs just inside the ring, one at the upper right and one at the lower left.
    // Each call moves to its own start, so no line joins them.
    zodiacDial::addArc(highlights, 10.52, -0.99, 0.96);
    zodiacDial::addArc(highlights, 10.52, 1.52, 1.52);
    painter.setPen(zodiacDialPen(brush, 0.63));
    painter.drawPath(highlights);
}

} // namespace

// Builds the sign's symbol as lines in a 24 by 24 box with y pointing down. Most parts are open,
// so the path is meant to be stroked; a fill would close them. A value outside the enum gives an
// empty path.
QPainterPath zodiacGlyph(ZodiacSign sign)
{
    QPainterPath p;
    switch (sign) {
    case ZodiacSign::aries:
        p.moveTo(12, 21);
        p.lineTo(12, 10);
        p.cubicTo(12, 5, 9, 3, 6.5, 3.5);
        p.cubicTo(3.5, 4, 2.5, 7, 3.5, 9.5);
        p.moveTo(12, 10);
        p.cubicTo(12, 5, 15, 3, 17.5, 3.5);
        p.cubicTo(20.5, 4, 21.5, 7, 20.5, 9.5);
        break;
    case ZodiacSign::taurus:
        p.addEllipse(QPointF(12, 15.5), 5.5, 5.5);
        p.moveTo(3, 3.5);
        p.cubicTo(4.5, 8, 8, 10, 12, 10);
        p.cubicTo(16, 10, 19.5, 8, 21, 3.5);
        break;
    case ZodiacSign::gemini:
        p.moveTo(4, 4);
        p.quadTo(12, 7, 20, 4);
        p.moveTo(4, 20);
        p.quadTo(12, 17, 20, 20);
        p.moveTo(9, 5.6);
        p.lineTo(9, 18.4);
        p.moveTo(15, 5.6);
        p.lineTo(15, 18.4);
        break;
    case ZodiacSign::cancer:
        p.addEllipse(QPointF(7, 9), 3, 3);
        p.moveTo(7, 6);
        p.quadTo(15, 2.5, 21, 7);
        p.addEllipse(QPointF(17, 15), 3, 3);
        p.moveTo(17, 18);
        p.quadTo(9, 21.5, 3, 17);
        break;
    case ZodiacSign::leo:
        p.addEllipse(QPointF(7, 16), 3, 3);
        p.moveTo(10, 16);
        p.cubicTo(10, 12, 8, 9.5, 8.5, 7);
        p.cubicTo(9, 3.5, 15, 3, 16, 6.5);
        p.cubicTo(17, 10, 13, 14, 14.5, 18);
        p.quadTo(15.5, 20.5, 19.5, 19.5);
        break;
    case ZodiacSign::virgo:
    case ZodiacSign::scorpio:
        p.moveTo(3, 7);
        p.quadTo(5, 4.5, 6.5, 7.5);
        p.lineTo(6.5, 19);
        p.moveTo(6.5, 8);
        p.quadTo(8.5, 4.5, 10.5, 8);
        p.lineTo(10.5, 19);
        p.moveTo(10.5, 8);
        p.quadTo(12.5, 4.5, 14.5, 8);
        // The path still ends at (14.5, 8), so either branch continues the third stem downward,
        // into a loop for virgo or an arrow for scorpio.
        if (sign == ZodiacSign::virgo) {
            p.lineTo(14.5, 15);
            p.cubicTo(14.5, 19.5, 18, 21, 20, 17.5);
            p.cubicTo(21.5, 14.5, 17.5, 12, 16.2, 15);
            p.cubicTo(15.4, 17, 16.5, 20, 18.5, 22);
        } else {
            p.lineTo(14.5, 16);
            p.quadTo(14.5, 19, 18, 19);
            p.lineTo(21, 19);
            p.moveTo(18.5, 16.5);
            p.lineTo(21, 19);
            p.lineTo(18.5, 21.5);
        }
        break;
    case ZodiacSign::libra:
        p.moveTo(3, 15);
        p.lineTo(8, 15);
        p.cubicTo(7, 12, 8.5, 7.5, 12, 7.5);
        p.cubicTo(15.5, 7.5, 17, 12, 16, 15);
        p.lineTo(21, 15);
        p.moveTo(3, 19);
        p.lineTo(21, 19);
        break;
    case ZodiacSign::sagittarius:
        p.moveTo(4, 20);
        p.lineTo(20, 4);
        p.moveTo(12.5, 4);
        p.lineTo(20, 4);
        p.lineTo(20, 11.5);
        p.moveTo(7, 11);
        p.lineTo(13, 17);
        break;
    case ZodiacSign::capricorn:
        p.moveTo(3, 7);
        p.quadTo(5, 3.5, 7, 7);
        p.lineTo(10, 18);
        p.lineTo(13, 7.5);
        p.cubicTo(14, 4, 18, 4, 18.5, 8);
        p.cubicTo(19, 11, 15, 15, 16.5, 17.5);
        p.cubicTo(18, 20, 21.5, 18.5, 20.5, 15.5);
        p.cubicTo(19.5, 13, 16, 14, 14.5, 17.5);
        p.quadTo(13.5, 20, 11, 21);
        break;
    case ZodiacSign::aquarius:
        // The same zigzag twice: the first runs between y = 7 and 10, the second between 14 and
        // 17.
        for (qreal y : {7.0, 14.0}) {
            p.moveTo(2, y + 3);
            p.lineTo(6, y);
            p.lineTo(10, y + 3);
            p.lineTo(14, y);
            p.lineTo(18, y + 3);
            p.lineTo(22, y);
        }
        break;
    case ZodiacSign::pisces:
        p.moveTo(5, 3);
        p.quadTo(13, 12, 5, 21);
        p.moveTo(19, 3);
        p.quadTo(11, 12, 19, 21);
        p.moveTo(3, 12);
        p.lineTo(21, 12);
        break;
    }
    return p;
}

namespace zodiacDial {

// Gives the middle of the sign's sector, from the enum's numeric value: 0 is at the top, 3 at the
// right and 6 at the bottom. Reordering the enum would move the signs around the dial.
qreal signAngle(ZodiacSign sign)
{
    return static_cast<int>(sign) * M_PI / 6 - M_PI / 2;
}

// With y pointing down, a growing angle turns clockwise on screen: a quarter turn from the right
// reaches the bottom.
QPointF polar(qreal r, qreal a)
{
    return {r * std::cos(a), r * std::sin(a)};
}

// Qt's arcs and conical gradients count counter-clockwise, hence the changed sign: a clockwise
// quarter turn becomes -90.
qreal qtDegrees(qreal clockwiseRadians)
{
    return -qRadiansToDegrees(clockwiseRadians);
}

// Adds an arc around the origin; a negative sweep runs counter-clockwise. With moveFirst off, a
// straight line leads from the path's current point to the arc's start, so the path should already
// have one.
void addArc(QPainterPath& path, qreal r, qreal start, qreal sweep, bool moveFirst)
{
    const QRectF box = zodiacDialDisc(r);
    if (moveFirst)
        path.arcMoveTo(box, qtDegrees(start));
    path.arcTo(box, qtDegrees(start), -qRadiansToDegrees(sweep));
}

QConicalGradient sweepGradient(QPointF centre, qreal rotation, const QList<QPair<qreal, QColor>>& stops)
{
    // Ours: stop s at the clockwise angle s·2π + rotation. Qt's: position p at the counter-clockwise
    // angle start + p·360°. With p = 1 − s both name the same direction when start = −rotation.
    QConicalGradient gradient(centre, qtDegrees(rotation));
    // Walking the stops backwards keeps the new positions rising, as Qt expects: stops at 0.17 and
    // 0.24 come out as 0.76 and then 0.83.
    QGradientStops reversed;
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        reversed.append({1.0 - it->first, it->second});
    gradient.setStops(reversed);
    return gradient;
}

// Keeps words from standing on their heads: letter tops face outward in the upper half and towards
// the centre in the lower half. At the very top and bottom the rotation is 0.
qreal labelRotation(ZodiacSign sign)
{
    const qreal theta = signAngle(sign);
    // The margin keeps the far left sign in the upper group, where rounding can leave the sine of
    // pi slightly above zero.
    return std::sin(theta) > 0.01 ? theta - M_PI / 2 : theta + M_PI / 2;
}

// Upper case changes only scripts that have it, so Chinese names come through as they are.
QString label(ZodiacSign sign, const QString& localeName)
{
    return wisdomLocaleText(localeName, zodiacSignTitle(sign)).toUpper();
}

// The three brass tones are the same in both themes; line, ink, accent and the sun's gradient
// differ.
Palette palette(bool dark)
{
    Palette p;
    p.line = dark ? QColor(169, 141, 98) : QColor(174, 142, 90);
    p.ink = dark ? QColor(217, 205, 180) : QColor(77, 76, 69);
    p.accent = dark ? QColor(242, 204, 135) : QColor(135, 89, 37);
    p.brassLight = QColor(244, 223, 172);
    p.brass = QColor(190, 145, 75);
    p.brassDeep = QColor(145, 102, 48);
    if (dark) {
        p.sun[0] = QColor(244, 223, 172);
        p.sun[1] = QColor(223, 184, 117);
        p.sun[2] = QColor(181, 138, 74);
    } else {
        p.sun[0] = QColor(214, 174, 101);
        p.sun[1] = QColor(188, 136, 72);
        p.sun[2] = QColor(150, 96, 46);
    }
    return p;
}

// Returns the gleam's start angle and sweep for progress t, or nothing at or beyond either end, so
// no gleam is left behind once the run is over.
std::optional<QPair<qreal, qreal>> gleamArc(ZodiacSign sign, qreal t)
{
    using namespace zodiac_dial_style;
    if (t <= 0 || t >= 1)
        return std::nullopt;
    // The leading end makes one clockwise turn and arrives at the middle of the sign's sector as t
    // nears 1. At t = 0.5 it is directly opposite the sign.
    return QPair<qreal, qreal>(signAngle(sign) - gleamLength - (1 - t) * 2 * M_PI, gleamLength);
}

// Points straight up, from a foot near radius 12 to a tip at 38, inside the inner ring at 40.8.
// The two sides curve differently, which gives the ray its flame-like bend; zodiacDialSun turns
// copies of it into place.
QPainterPath sunLongRay()
{
    QPainterPath p;
    p.moveTo(-3.2, -11.6);
    p.cubicTo(-4.6, -19, -1.6, -28, 0.4, -38);
    p.cubicTo(1.2, -30, 4.8, -21, 3.2, -11.6);
    p.quadTo(0, -12.6, -3.2, -11.6);
    p.closeSubpath();
    return p;
}

QPainterPath sunShortRay()
{
    QPainterPath p;
    p.moveTo(-2.1, -12);
    p.cubicTo(-3, -17, -1, -23, 0.3, -29);
    p.cubicTo(1, -23, 3.1, -18, 2.1, -12);
    p.quadTo(0, -12.8, -2.1, -12);
    p.closeSubpath();
    return p;
}

// Stays within the long ray, from 14.5 to 33 units out, and is left open because it is only
// stroked.
QPainterPath sunLongVein()
{
    QPainterPath p;
    p.moveTo(0, -14.5);
    p.cubicTo(-0.9, -21, 1.1, -27, 0.3, -33);
    return p;
}

QPainterPath sunShortVein()
{
    QPainterPath p;
    p.moveTo(0, -14);
    p.quadTo(0.8, -20, 0.2, -25.5);
    return p;
}

} // namespace zodiacDial

// Draws the still dial as the largest square that fits the area, centred in it. An area without
// width or height draws nothing, and the painter gets its state back afterwards.
void paintEngravedDial(QPainter& painter, const QRectF& area, ZodiacSign sign, bool dark,
                       const QString& localeName)
{
    const qreal side = std::min(area.width(), area.height());
    if (side <= 0)
        return;
    const zodiacDial::Palette colors = zodiacDial::palette(dark);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.center());
    painter.scale(side / zodiacDial::gridSize, side / zodiacDial::gridSize);
    // The tinted sector goes first so that rings, dividers and symbols stay crisp on top of it.
    zodiacDialSelection(painter, sign, dark, colors);
    zodiacDialRings(painter, dark, colors);
    for (int i = 0; i < 12; ++i) {
        // Relies on the enum running from 0 to 11 in dial order.
        const auto each = static_cast<ZodiacSign>(i);
        const bool selected = each == sign;
        // Only the sector's leading edge is drawn, because its other edge is the next sign's
        // leading one; twelve lines therefore close all sectors.
        const qreal a = zodiacDial::signAngle(each) - zodiac_dial_style::halfSector;
        painter.setPen(zodiacDialPen(zodiacDialAlpha(colors.line, 0.57), 0.7));
        painter.drawLine(zodiacDial::polar(zodiac_dial_style::symbolsInner, a),
                         zodiacDial::polar(zodiacDial::rimRadius, a));
        zodiacDialAsterism(painter, each, selected, colors);
        zodiacDialLabel(painter, each, localeName, selected, colors);
        zodiacDialSymbol(painter, each, selected, colors);
    }
    zodiacDialSun(painter, dark, colors);
    painter.restore();
}

// Draws just the gleam for progress t and nothing of the dial beneath it.
void paintRimReflection(QPainter& painter, const QRectF& area, ZodiacSign sign, qreal t)
{
    using namespace zodiac_dial_style;
    const auto arc = zodiacDial::gleamArc(sign, t);
    const qreal side = std::min(area.width(), area.height());
    if (!arc || side <= 0)
        return;
    // Here the painter is not scaled, so radius and pen width are both multiplied by this factor
    // to match the dial's size.
    const qreal unit = side / zodiacDial::gridSize;
    QPainterPath path;
    zodiacDial::addArc(path, zodiacDial::rimRadius * unit, arc->first, arc->second);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(area.center());
    painter.setBrush(Qt::NoBrush);
    // Opacity follows half a sine wave, so the gleam fades in and out: about 0.33 at t = 0.25 and
    // 0.46 at its peak halfway. The light palette serves both themes, as its brassLight is the
    // same in each.
    painter.setPen(zodiacDialPen(
        zodiacDialAlpha(zodiacDial::palette(false).brassLight, gleamOpacity * std::sin(M_PI * t)),
        gleamWidth * unit));
    painter.drawPath(path);
    painter.restore();
}

} // namespace velk
