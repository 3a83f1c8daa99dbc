/*
 * Draws the wisdom motifs as vector strokes in fixed design coordinates and lets the painter's
 * transform fit them to the target. Glyphs are laid out on a 24-unit square, while each watermark
 * has its own design box, which watermarkPlacement scales and positions. The constellation table
 * feeds both the zodiac glyph and the zodiac watermark. The two public paint functions save the
 * painter, set the transform, call the helper for the kind and restore, so the helpers may change
 * pen and brush freely.
 */
#include "features/wisdom/presentation/wisdom_painters.h"

#include "features/wisdom/domain/iching.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <functional>

namespace velk {

namespace wisdom_painters_style {
constexpr qreal endInset = 12;
constexpr qreal minEndMargin = 24;
constexpr qreal verticalMargin = 8;
constexpr qreal widthShare = 0.6;
} // namespace wisdom_painters_style

namespace {

// Stroke of a width with round ends, its colour's opacity scaled by weight.
QPen wisdomPaintersStroke(const QColor& color, qreal width, qreal weight = 1.0)
{
    // Weight multiplies the opacity the colour already has: a colour at 0.5 with weight 0.68 is
    // stroked at 0.34.
    QColor c = color;
    c.setAlphaF(c.alphaF() * weight);
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
}

// An arc on a circle about the origin, from angle `start` over `sweep` radians, clockwise.
void wisdomPaintersArc(QPainter& painter, qreal r, qreal start, qreal sweep)
{
    QPainterPath path;
    const QRectF box(-r, -r, 2 * r, 2 * r);
    // Qt turns counter-clockwise in degrees; our angles turn clockwise in radians.
    path.arcMoveTo(box, -start * 180.0 / M_PI);
    // Both angles are negated to reverse the direction. Start -0.21 with sweep 0.42 becomes about
    // 12 degrees with a sweep of -24, an arc centred on the rightward axis.
    path.arcTo(box, -start * 180.0 / M_PI, -sweep * 180.0 / M_PI);
    painter.drawPath(path);
}

} // namespace

const ZodiacAsterism& zodiacAsterism(ZodiacSign sign)
{
    // Rows are indexed by the enum's numeric value, so their order must match ZodiacSign; at()
    // throws for a value outside the table. A figure branches by starting another polyline at a
    // point it already has, and that point must be repeated exactly for zodiacAsterismStars to
    // merge the two.
    static const std::array<ZodiacAsterism, 12> table{{
        // aries
        {{{-16, -6}, {-4, -9}, {8, -4}, {16, 6}}},
        // taurus
        {{{-17, -12}, {-4, -2}, {2, 3}, {14, -10}}, {{2, 3}, {10, 12}, {-6, 10}}},
        // gemini
        {{{-12, -14}, {-11, -2}, {-9, 13}},
         {{4, -15}, {6, -2}, {9, 12}},
         {{-18, 6}, {-11, -2}, {6, -2}, {16, 4}}},
        // cancer
        {{{-5, -14}, {1, -3}, {-2, 5}, {-13, 12}}, {{-2, 5}, {13, 12}}},
        // leo
        {{{-14, -4}, {-10, -12}, {-2, -13}, {2, -6}, {-3, 0}, {-14, -4}},
         {{-3, 0}, {8, 6}, {17, 10}, {4, 12}}},
        // virgo
        {{{-18, -8}, {-10, -4}, {-2, -2}, {6, 2}},
         {{-2, -2}, {-4, 8}, {-12, 14}},
         {{6, 2}, {14, -6}, {18, 4}}},
        // libra
        {{{-14, 6}, {-8, -8}, {8, -8}, {14, 6}}, {{-8, -8}, {0, -14}, {8, -8}}},
        // scorpio
        {{{-18, -12}, {-14, -4}, {-16, 4}},
         {{-14, -4}, {-6, -2}, {0, 2}, {4, 8}, {10, 12}},
         {{10, 12}, {16, 8}, {18, 2}}},
        // sagittarius
        {{{-16, 8}, {-8, 2}, {0, 4}, {4, -4}}, {{0, 4}, {8, 10}, {14, 6}}, {{4, -4}, {12, -12}, {16, -4}}},
        // capricorn
        {{{-16, -8}, {-4, 8}, {10, 10}, {16, -4}, {2, -2}, {-16, -8}}},
        // aquarius
        {{{-18, -10}, {-8, -6}, {0, -10}, {8, -4}},
         {{0, -10}, {-2, 2}, {-10, 8}},
         {{8, -4}, {12, 6}, {18, 14}}},
        // pisces
        {{{-18, -12}, {-12, -6}, {-8, 2}, {-4, 10}, {4, 14}},
         {{4, 14}, {10, 6}, {14, -2}, {18, -10}, {12, -14}, {8, -8}}},
    }};
    return table.at(static_cast<size_t>(sign));
}

// Star positions in this list matter to the painters, which choose dot sizes by index, so
// reordering a polyline changes which star stands out. Cancer's two lines hold six points but give
// five stars, because (-2, 5) occurs in both.
QList<QPoint> zodiacAsterismStars(ZodiacSign sign)
{
    QList<QPoint> stars;
    for (const auto& line : zodiacAsterism(sign))
        for (const QPoint& p : line)
            if (!stars.contains(p))
                stars.append(p);
    return stars;
}

QSizeF watermarkDesignBox(WisdomWatermarkKind kind)
{
    switch (kind) {
    case WisdomWatermarkKind::fortune:
        return {174, 110};
    case WisdomWatermarkKind::iching:
        return {142, 142};
    case WisdomWatermarkKind::zodiac:
        return {176, 100};
    }
    return {};
}

std::optional<QRectF> watermarkPlacement(WisdomWatermarkKind kind, const QSizeF& area,
                                         Qt::LayoutDirection direction)
{
    using namespace wisdom_painters_style;
    const QSizeF box = watermarkDesignBox(kind);
    const qreal w = area.width();
    const qreal h = area.height();
    // The tightest limit sets one scale for both axes, so the motif keeps its proportions. For
    // fortune in a 400 by 120 area, width allows 240 / 174 = 1.38 and height 112 / 110 = 1.018, so
    // the box becomes about 177 by 112 and, left to right, starts at x 211, y 4. The fixed end
    // margin beats the 0.6 share when the area is narrower than 60.
    const qreal k = std::min(std::min(widthShare * w, w - minEndMargin) / box.width(),
                             (h - verticalMargin) / box.height());
    // Written as a negation so that NaN is rejected along with zero and negative scales, which
    // arise at widths up to 24 or heights up to 8.
    if (!(k > 0))
        return std::nullopt;
    const QSizeF scaled = box * k;
    // In right-to-left layouts the end edge is the left one, so the inset is measured from there.
    const qreal left = direction == Qt::RightToLeft ? endInset : w - scaled.width() - endInset;
    return QRectF(QPointF(left, (h - scaled.height()) / 2), scaled);
}

namespace {

// Fills one dot per star, asking the callback for a radius by star index; zero or less skips the
// star. The origin and star spacing follow the scale, but the radii do not. It leaves the painter
// without a pen, so a caller that strokes afterwards must set one again.
void wisdomPaintersDots(QPainter& painter, const QColor& color, const QList<QPoint>& stars, qreal scale,
                        QPointF origin, const std::function<qreal(int)>& radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = 0; i < stars.size(); ++i) {
        const qreal r = radius(i);
        if (r > 0)
            painter.drawEllipse(origin + QPointF(stars[i]) * scale, r, r);
    }
    painter.setBrush(Qt::NoBrush);
}

void wisdomPaintersFortuneGlyph(QPainter& painter)
{
    painter.drawLine(QPointF(5.9, 4), QPointF(8.4, 9));
    painter.drawLine(QPointF(11, 2.4), QPointF(11.6, 9));
    painter.drawLine(QPointF(17.8, 3.3), QPointF(15.2, 9));
    painter.drawRoundedRect(QRectF(QPointF(5, 9), QPointF(19, 12)), 1.2, 1.2);
    // The path stays open at the top, where the lower edge of the rounded rectangle at y 12 closes
    // the shape.
    QPainterPath body;
    body.moveTo(6.2, 12);
    body.lineTo(6.8, 19.4);
    body.quadTo(7.1, 21.8, 9.5, 21.8);
    body.lineTo(14.5, 21.8);
    body.quadTo(16.9, 21.8, 17.2, 19.4);
    body.lineTo(17.8, 12);
    painter.drawPath(body);
    QPainterPath diamond;
    diamond.moveTo(12, 14.9);
    diamond.lineTo(14.1, 16.9);
    diamond.lineTo(12, 18.9);
    diamond.lineTo(9.9, 16.9);
    diamond.closeSubpath();
    painter.drawPath(diamond);
}

void wisdomPaintersZodiacGlyph(QPainter& painter, const QColor& color)
{
    // With this origin and scale the stars span about x 3.9 to 20.1 and y 4.3 to 20.4, which
    // leaves room in the 24-unit square for the sparkle's upper tip at about y 1.1.
    const QPointF origin(12, 13);
    constexpr qreal scale = 0.62;
    for (const auto& line : zodiacAsterism(ZodiacSign::cancer)) {
        QPolygonF poly;
        for (const QPoint& p : line)
            poly << origin + QPointF(p) * scale;
        painter.drawPolyline(poly);
    }
    const QList<QPoint> stars = zodiacAsterismStars(ZodiacSign::cancer);
    // The first star is a four-pointed sparkle.
    const QPointF c = origin + QPointF(stars.first()) * scale;
    QPainterPath sparkle;
    // Corners alternate between the tips, 3.2 out along the axes, and the waist points, 0.85 out
    // on both axes; a larger waist makes the star fatter.
    const qreal tip = 3.2, waist = 0.85;
    sparkle.moveTo(c + QPointF(0, -tip));
    sparkle.lineTo(c + QPointF(waist, -waist));
    sparkle.lineTo(c + QPointF(tip, 0));
    sparkle.lineTo(c + QPointF(waist, waist));
    sparkle.lineTo(c + QPointF(0, tip));
    sparkle.lineTo(c + QPointF(-waist, waist));
    sparkle.lineTo(c + QPointF(-tip, 0));
    sparkle.lineTo(c + QPointF(-waist, -waist));
    sparkle.closeSubpath();
    painter.fillPath(sparkle, color);
    // Star 0 gets no dot because the sparkle stands there; star 2, where the two lines meet, gets
    // the largest.
    wisdomPaintersDots(painter, color, stars, scale, origin, [](int i) {
        return i == 0 ? 0.0 : i == 2 ? 2.0 : 1.5;
    });
}

void wisdomPaintersCoins(QPainter& painter, const QColor& color)
{
    struct Coin {
        QPointF centre;
        qreal r;
        qreal turn;
    };
    // Centres and radii are in the 174 by 110 fortune box and turns are in radians. Keep the
    // circles inside that box when changing them, since nothing clips them to it: the big coin
    // spans y 5 to 91 and the right one reaches x 171.
    static const std::array<Coin, 3> coins{
        {{{30, 79}, 23, -0.23}, {{87, 48}, 43, 0.14}, {{147, 75}, 24, -0.29}}};
    for (const Coin& coin : coins) {
        painter.save();
        painter.translate(coin.centre);
        painter.rotate(coin.turn * 180.0 / M_PI);
        const qreal r = coin.r;
        painter.setPen(wisdomPaintersStroke(color, 1.4));
        painter.drawEllipse(QPointF(), r, r);
        // The remaining measures are shares of the radius, so the coins differ just in size and
        // turn. For radius 43 the hole is 23.65 wide and its outer frame 29.67; the frame's
        // corners reach about 21 from the centre, clear of the arcs at 28.4 and the inner ring at
        // 37.4.
        const qreal hole = 0.55 * r;
        painter.drawRect(QRectF(-hole / 2, -hole / 2, hole, hole));
        painter.setPen(wisdomPaintersStroke(color, 1, 0.68));
        painter.drawEllipse(QPointF(), 0.87 * r, 0.87 * r);
        const qreal outer = hole + 2 * 0.07 * r;
        painter.drawRect(QRectF(-outer / 2, -outer / 2, outer, outer));
        // Each arc starts 0.21 before a quarter turn and sweeps 0.42, so it is centred opposite
        // the middle of one side of the hole.
        for (int q = 0; q < 4; ++q)
            wisdomPaintersArc(painter, 0.66 * r, q * M_PI / 2 - 0.21, 0.42);
        painter.restore();
    }
}

void wisdomPaintersBagua(QPainter& painter, const QColor& color)
{
    painter.save();
    // Moves the origin to the middle of the 142 by 142 box, so the outer ring of radius 66 keeps 5
    // units free on every side.
    painter.translate(71, 71);
    const QPen thin = wisdomPaintersStroke(color, 1.15, 0.62);
    const QPen bold = wisdomPaintersStroke(color, 1.65);
    painter.setPen(thin);
    painter.drawEllipse(QPointF(), 66, 66);
    painter.drawEllipse(QPointF(), 37, 37);
    painter.setPen(bold);
    painter.drawEllipse(QPointF(), 25, 25);
    // The S-line: right half circle about (0, −12.5) from the top down to the centre, then the left
    // half circle about (0, 12.5) down to the bottom.
    QPainterPath s;
    // Qt's 90 degrees is the top of each box and a negative sweep runs clockwise. The first arc
    // ends at the origin, exactly where the second begins, so arcTo adds no connecting line.
    s.moveTo(0, -25);
    s.arcTo(QRectF(-12.5, -25, 25, 25), 90, -180);
    s.arcTo(QRectF(-12.5, 0, 25, 25), 90, 180);
    painter.drawPath(s);
    painter.drawEllipse(QPointF(0, -12.5), 2.4, 2.4);
    painter.drawEllipse(QPointF(0, 12.5), 2.4, 2.4);
    // Clockwise from the top, because each step turns the painter by a further 45 degrees: heaven
    // lands at the top and earth, at index 4, at the bottom.
    static const std::array<Trigram, 8> order{Trigram::heaven,   Trigram::wind,  Trigram::water,
                                              Trigram::mountain, Trigram::earth, Trigram::thunder,
                                              Trigram::fire,     Trigram::lake};
    for (int j = 0; j < 8; ++j) {
        painter.save();
        painter.rotate(j * 45.0);
        const int mask = trigramMask(order[j]);
        // Upright frame: the radius points up, so "outwards" is −y.
        const std::array<qreal, 3> offsets{-5.6, 0, 5.6};
        for (int line = 0; line < 3; ++line) {
            const qreal y = -51 + offsets[line];
            const bool solid = (mask >> (2 - line)) & 1;
            if (solid) {
                painter.drawLine(QPointF(-11, y), QPointF(11, y));
            } else {
                // The halves end 6 units apart, but the pen's round caps reach into the gap from
                // both sides and leave about 4.35 open.
                painter.drawLine(QPointF(-11, y), QPointF(-3, y));
                painter.drawLine(QPointF(3, y), QPointF(11, y));
            }
        }
        painter.restore();
    }
    painter.restore();
}

void wisdomPaintersConstellations(QPainter& painter, const QColor& color, const QSizeF& box)
{
    for (int i = 0; i < 12; ++i) {
        const auto sign = static_cast<ZodiacSign>(i);
        // Signs fill a grid of four columns and three rows, row by row; i / 4 is integer division
        // and gives the row. In the 176 by 100 box, i = 5 falls in column 1, row 1, centred at
        // (66, 50).
        const QPointF centre(box.width() / 4 * (i % 4 + 0.5), box.height() / 3 * (i / 4 + 0.5));
        constexpr qreal scale = 0.78;
        // Set again for every sign, because drawing the previous sign's dots left the painter
        // without a pen.
        painter.setPen(wisdomPaintersStroke(color, 1.12, 0.79));
        for (const auto& line : zodiacAsterism(sign)) {
            QPolygonF poly;
            for (const QPoint& p : line)
                poly << centre + QPointF(p) * scale;
            painter.drawPolyline(poly);
        }
        wisdomPaintersDots(painter, color, zodiacAsterismStars(sign), scale, centre,
                           [](int star) { return star == 1 ? 1.8 : 1.2; });
    }
}

} // namespace

void paintWisdomGlyph(QPainter& painter, const QRectF& rect, WisdomWatermarkKind kind, const QColor& color)
{
    if (kind == WisdomWatermarkKind::iching)
        return;
    const qreal side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the square in the rectangle and then maps 24 units to its side. The pen width scales
    // too: in a 48 px square the 1.6 stroke comes out 3.2 px wide.
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24, side / 24);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (kind == WisdomWatermarkKind::fortune)
        wisdomPaintersFortuneGlyph(painter);
    else
        wisdomPaintersZodiacGlyph(painter, color);
    painter.restore();
}

void paintWisdomWatermark(QPainter& painter, const QSizeF& area, WisdomWatermarkKind kind,
                          const QColor& color, Qt::LayoutDirection direction)
{
    const auto place = watermarkPlacement(kind, area, direction);
    if (!place)
        return;
    const QSizeF box = watermarkDesignBox(kind);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(place->topLeft());
    // Both factors come to the same value, because placement scales width and height alike, so
    // circles stay round.
    painter.scale(place->width() / box.width(), place->height() / box.height());
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case WisdomWatermarkKind::fortune:
        wisdomPaintersCoins(painter, color);
        break;
    case WisdomWatermarkKind::iching:
        wisdomPaintersBagua(painter, color);
        break;
    case WisdomWatermarkKind::zodiac:
        wisdomPaintersConstellations(painter, color, box);
        break;
    }
    painter.restore();
}

} // namespace velk
