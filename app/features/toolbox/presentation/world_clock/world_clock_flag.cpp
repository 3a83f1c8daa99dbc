/*
 * Paints ten national flags from rectangles, discs, lines and stars, and shows one of them in a
 * fixed-size widget. FlagPainter::paint scales the frame to the target, clips to its rounded
 * shape, picks the drawing by country code and strokes the outline last. The helpers work in frame
 * units and leave their pen and brush on the painter, so paint's outer save and restore keep those
 * changes from the caller. The widget holds a FlagPainter value; later changes of code or outline
 * colour go as an edited copy through setPainter, which decides whether to repaint.
 */
#include "features/toolbox/presentation/world_clock/world_clock_flag.h"

#include "core/design/color_mix.h"
#include "core/design/theme_context.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velk {

namespace world_clock_flag_style {
// Several drawings below write 30, 20 and their fractions out as numbers, so these two cannot
// change alone without leaving those flags the wrong size for the frame.
constexpr qreal kFrameWidth = 30;
constexpr qreal kFrameHeight = 20;
constexpr qreal kCorner = 2.5;
constexpr qreal kOutlineWidth = 1.1;
constexpr qreal kOutlineOpacity = 0.47;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kUsRed = 0xFFB31942;
constexpr QRgb kUsBlue = 0xFF0A3161;
constexpr QRgb kGbBlue = 0xFF00247D;
constexpr QRgb kGbRed = 0xFFCE1126;
constexpr QRgb kBlack = 0xFF080808;
constexpr QRgb kDeRed = 0xFFDD0000;
constexpr QRgb kDeGold = 0xFFFFCC00;
constexpr QRgb kFrBlue = 0xFF002654;
constexpr QRgb kFrRed = 0xFFED2939;
constexpr QRgb kAeGreen = 0xFF00843D;
constexpr QRgb kAeRed = 0xFFFF0000;
constexpr QRgb kInSaffron = 0xFFFF9933;
constexpr QRgb kInGreen = 0xFF138808;
constexpr QRgb kInNavy = 0xFF00247D;
constexpr QRgb kCnRed = 0xFFDE2910;
constexpr QRgb kCnYellow = 0xFFFFCE00;
constexpr QRgb kJpRed = 0xFFBC002D;
constexpr QRgb kKrBlue = 0xFF0047A0;
constexpr QRgb kKrRed = 0xFFCD2E3A;
constexpr QRgb kBrGreen = 0xFF009B3A;
constexpr QRgb kBrYellow = 0xFFFFDF00;
constexpr QRgb kBrBlue = 0xFF002776;
} // namespace world_clock_flag_style

namespace {

namespace wcfs = world_clock_flag_style;

void flagRect(QPainter& p, qreal x0, qreal y0, qreal x1, qreal y1, QRgb color)
{
    p.fillRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), QColor::fromRgba(color));
}

void flagDisc(QPainter& p, QPointF centre, qreal radius, QRgb color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(color));
    p.drawEllipse(centre, radius, radius);
}

void flagLine(QPainter& p, QPointF a, QPointF b, qreal width, QRgb color)
{
    // Flat caps stop the stroke exactly at its end points, so a spoke or half diagonal does not
    // grow by its own width.
    p.setPen(QPen(QColor::fromRgba(color), width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
}

// A five-pointed star: ten points alternating between the radius and 0.382 of it, the first at
// the rotation measured clockwise from straight up.
void flagStar(QPainter& p, QPointF centre, qreal radius, qreal rotation, QRgb color)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Steps of 36°. The y axis points down, hence the minus before the cosine below: with no
        // rotation point 0 lies at (0, -radius), straight up, and point 1 sits 36° clockwise on
        // the inner radius.
        const qreal angle = i * M_PI / 5 + rotation;
        const qreal distance = i % 2 == 0 ? radius : 0.382 * radius;
        star << centre + QPointF(distance * std::sin(angle), -distance * std::cos(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(color));
    p.drawPolygon(star);
}

void paintFlagUs(QPainter& p)
{
    flagRect(p, 0, 0, wcfs::kFrameWidth, wcfs::kFrameHeight, wcfs::kWhite);
    // Thirteen bands of 20/13 ≈ 1.54 units; the even ones, 0 to 12, are the seven red stripes, and
    // the white ground shows through as the other six.
    for (int i = 0; i <= 12; i += 2)
        flagRect(p, 0, wcfs::kFrameHeight * i / 13, wcfs::kFrameWidth, wcfs::kFrameHeight * (i + 1) / 13,
                 wcfs::kUsRed);
    // Seven bands deep: 7 × 20/13 = 140/13 ≈ 10.77, so the lower edge meets a stripe's edge.
    flagRect(p, 0, 0, 12.8, 140.0 / 13, wcfs::kUsBlue);
    for (const QPointF& star : FlagPainter::usStars())
        flagDisc(p, star, 0.29, wcfs::kWhite);
}

void paintFlagGb(QPainter& p)
{
    flagRect(p, 0, 0, wcfs::kFrameWidth, wcfs::kFrameHeight, wcfs::kGbBlue);
    flagLine(p, {0, 0}, {30, 20}, 4, wcfs::kWhite);
    flagLine(p, {0, 20}, {30, 0}, 4, wcfs::kWhite);
    // Each red half diagonal sits 0.9 above or below the white one's middle and changes side at
    // the centre, which leaves a wide white border on one side and a narrow one on the other. The
    // jump at x = 15 disappears under the upright cross.
    flagLine(p, {0, 0.9}, {15, 10.9}, 1.25, wcfs::kGbRed);
    flagLine(p, {15, 9.1}, {30, 19.1}, 1.25, wcfs::kGbRed);
    flagLine(p, {0, 19.1}, {15, 9.1}, 1.25, wcfs::kGbRed);
    flagLine(p, {15, 10.9}, {30, 0.9}, 1.25, wcfs::kGbRed);
    // Both white bars go down before both red ones; finishing one arm first would let the other
    // arm's white cut across its red.
    flagRect(p, 0, 6.7, 30, 13.3, wcfs::kWhite);
    flagRect(p, 11.7, 0, 18.3, 20, wcfs::kWhite);
    flagRect(p, 0, 8, 30, 12, wcfs::kGbRed);
    flagRect(p, 13, 0, 17, 20, wcfs::kGbRed);
}

void paintFlagIn(QPainter& p)
{
    flagRect(p, 0, 0, 30, 20, wcfs::kWhite);
    flagRect(p, 0, 0, 30, 20.0 / 3, wcfs::kInSaffron);
    flagRect(p, 0, 40.0 / 3, 30, 20, wcfs::kInGreen);
    const QPointF centre(15, 10);
    p.setPen(QPen(QColor::fromRgba(wcfs::kInNavy), 0.6));
    p.setBrush(Qt::NoBrush);
    // The 0.6 pen covers radii 2.35 to 2.95, so the spokes below, which end at 2.5, run into the
    // ring without crossing it.
    p.drawEllipse(centre, 2.65, 2.65);
    for (int i = 0; i < 24; ++i) {
        const qreal angle = i * M_PI / 12;
        flagLine(p, centre, centre + QPointF(2.5 * std::sin(angle), -2.5 * std::cos(angle)), 0.15,
                 wcfs::kInNavy);
    }
}

void paintFlagCn(QPainter& p)
{
    flagRect(p, 0, 0, 30, 20, wcfs::kCnRed);
    flagStar(p, {5, 5}, 3, 0, wcfs::kCnYellow);
    // The angle turns each small star's first point towards the large star's centre at (5, 5). For
    // (10, 2) it is atan2(-5, -3), which puts that point at about (-0.86, 0.51) from the star's
    // own centre: left and down.
    for (const QPointF& small : {QPointF(10, 2), QPointF(12, 4), QPointF(12, 7), QPointF(10, 9)})
        flagStar(p, small, 1, std::atan2(5 - small.x(), small.y() - 5), wcfs::kCnYellow);
}

// One trigram of the Korean flag, turned about its centre so its bars lie across the diagonal.
void paintFlagTrigram(QPainter& p, QPointF centre, const bool (&whole)[3])
{
    // Upper left and lower right turn by -1 radian, the other two corners by +1. That is 57.3°,
    // close to the 56.3° that stands at right angles to the frame's diagonal. With either turn,
    // bar 0 stays the one nearest the top of the flag.
    const qreal turn = ((centre.x() < 15) == (centre.y() < 10)) ? -1.0 : 1.0;
    p.save();
    p.translate(centre);
    p.rotate(qRadiansToDegrees(turn));
    // Bars 0.78 high with gaps of 0.44 between them, which centres the group on the origin to
    // within 0.02.
    const qreal tops[3] = {-1.62, -0.40, 0.82};
    for (int i = 0; i < 3; ++i) {
        if (whole[i]) {
            flagRect(p, -2.35, tops[i], 2.35, tops[i] + 0.78, wcfs::kBlack);
        } else {
            flagRect(p, -2.35, tops[i], -0.37, tops[i] + 0.78, wcfs::kBlack);
            flagRect(p, 0.37, tops[i], 2.35, tops[i] + 0.78, wcfs::kBlack);
        }
    }
    p.restore();
}

void paintFlagKr(QPainter& p)
{
    flagRect(p, 0, 0, 30, 20, wcfs::kWhite);
    p.save();
    p.translate(15, 10);
    // atan2(2, 3) is about 33.7°, the slope of the 30 × 20 frame's diagonal, so the dividing line
    // of the disc follows it.
    p.rotate(qRadiansToDegrees(std::atan2(2.0, 3.0)));
    flagDisc(p, {0, 0}, 4.8, wcfs::kKrBlue);
    p.setBrush(QColor::fromRgba(wcfs::kKrRed));
    p.setPen(Qt::NoPen);
    p.drawPie(QRectF(-4.8, -4.8, 9.6, 9.6), 0, 180 * 16); // the upper half of the turned frame
    // The two small discs have half the large radius and meet at the centre, which bends the
    // straight edge into an S. They must follow the half disc, because each covers part of the
    // other colour.
    flagDisc(p, {-2.4, 0}, 2.4, wcfs::kKrRed);
    flagDisc(p, {2.4, 0}, 2.4, wcfs::kKrBlue);
    p.restore();
    paintFlagTrigram(p, {7, 4.5}, {true, true, true});
    paintFlagTrigram(p, {23, 4.5}, {false, true, false});
    paintFlagTrigram(p, {7, 15.5}, {true, false, true});
    paintFlagTrigram(p, {23, 15.5}, {false, false, false});
}

void paintFlagBr(QPainter& p)
{
    flagRect(p, 0, 0, 30, 20, wcfs::kBrGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(wcfs::kBrYellow));
    p.drawPolygon(QPolygonF{QPointF(2.6, 10), QPointF(15, 2.5), QPointF(27.4, 10), QPointF(15, 17.5)});
    flagDisc(p, {15, 10}, 5.1, wcfs::kBrBlue);
    // The clip to the globe trims the ends of the band, which starts at x = 9.8, just left of the
    // disc's edge at 9.9. Restoring drops this clip, so the flag's own outline is not cut to the
    // globe.
    p.save();
    QPainterPath globe;
    globe.addEllipse(QPointF(15, 10), 5.1, 5.1);
    p.setClipPath(globe, Qt::IntersectClip);
    QPainterPath band(QPointF(9.8, 8.6));
    band.quadTo(QPointF(16, 7.6), QPointF(20.8, 12));
    p.setPen(QPen(QColor::fromRgba(wcfs::kWhite), 1.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(band);
    for (const QPointF& dot :
         {QPointF(12, 10.8), QPointF(13.6, 12), QPointF(14.6, 10.6), QPointF(15.5, 13.4), QPointF(17.45, 13),
          QPointF(16.3, 8.05), QPointF(18.45, 12.3), QPointF(13, 11.4)})
        flagDisc(p, dot, 0.24, wcfs::kWhite);
    p.restore();
}

} // namespace

// These codes must match the branches in paint, which does not ask this method: a code added in
// one place only would be reported without being drawn, or the reverse.
bool FlagPainter::knows(const QString& code)
{
    static const QStringList codes{u"US"_qs, u"GB"_qs, u"DE"_qs, u"FR"_qs, u"AE"_qs,
                                   u"IN"_qs, u"CN"_qs, u"JP"_qs, u"KR"_qs, u"BR"_qs};
    return codes.contains(code); // case-sensitive: "us" is no flag
}

QList<QPointF> FlagPainter::usStars()
{
    QList<QPointF> stars;
    for (int row = 0; row < 9; ++row) {
        // Five rows of six and four rows of five make fifty. The short rows start 1.05 further
        // right, half the 2.1 column step, so their stars fall between those of the long rows.
        const bool wide = row % 2 == 0;
        for (int column = 0; column < (wide ? 6 : 5); ++column)
            stars.append({(wide ? 1.1 : 2.15) + 2.1 * column, 1.0 + 1.1 * row});
    }
    return stars;
}

void FlagPainter::paint(QPainter& p, const QSizeF& size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // From here on everything is in frame units: a 45 × 30 target gives a factor of 1.5 both ways.
    // The two axes scale separately, so the flag fills the target even when rounding has shifted
    // its proportions a little.
    p.scale(size.width() / wcfs::kFrameWidth, size.height() / wcfs::kFrameHeight);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, wcfs::kFrameWidth, wcfs::kFrameHeight), wcfs::kCorner, wcfs::kCorner);
    p.setClipPath(frame);
    const QString& c = countryCode;
    if (c == u"US") {
        paintFlagUs(p);
    } else if (c == u"GB") {
        paintFlagGb(p);
    } else if (c == u"DE") {
        flagRect(p, 0, 0, 30, 20, wcfs::kBlack);
        flagRect(p, 0, 20.0 / 3, 30, 40.0 / 3, wcfs::kDeRed);
        flagRect(p, 0, 40.0 / 3, 30, 20, wcfs::kDeGold);
    } else if (c == u"FR") {
        flagRect(p, 0, 0, 30, 20, wcfs::kWhite);
        flagRect(p, 0, 0, 10, 20, wcfs::kFrBlue);
        flagRect(p, 20, 0, 30, 20, wcfs::kFrRed);
    } else if (c == u"AE") {
        flagRect(p, 0, 0, 30, 20, wcfs::kWhite);
        flagRect(p, 0, 0, 30, 20.0 / 3, wcfs::kAeGreen);
        flagRect(p, 0, 40.0 / 3, 30, 20, wcfs::kBlack);
        // Drawn last, so that the upright band covers the left quarter of all three stripes.
        flagRect(p, 0, 0, 7.5, 20, wcfs::kAeRed);
    } else if (c == u"IN") {
        paintFlagIn(p);
    } else if (c == u"CN") {
        paintFlagCn(p);
    } else if (c == u"JP") {
        flagRect(p, 0, 0, 30, 20, wcfs::kWhite);
        flagDisc(p, {15, 10}, 6, wcfs::kJpRed);
    } else if (c == u"KR") {
        paintFlagKr(p);
    } else if (c == u"BR") {
        paintFlagBr(p);
    }
    // The frame's clip still holds, so only the inner half of the 1.1 pen shows, 0.55 units wide.
    // Drawing it after the flag keeps it on top, and an unknown code reaches it with nothing
    // beneath.
    p.setPen(QPen(withOpacity(outlineColor, wcfs::kOutlineOpacity), wcfs::kOutlineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
    p.restore();
}

WorldClockFlag::WorldClockFlag(const QString& countryCode, qreal height, QWidget* parent)
    : QWidget(parent), m_height(height)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAccessibleName(QString());
    setFixedSize(sizeHint());
    m_painter.countryCode = countryCode;
    // The outline colour is set only here; until this runs it is a default, invalid QColor.
    // Editing a copy of the current painter keeps whatever country code has been set meanwhile.
    onThemeChanged(this, [this] {
        FlagPainter next = m_painter;
        next.outlineColor = ThemeContext::of(this).scheme.outline;
        setPainter(next);
    });
}

void WorldClockFlag::setCountryCode(const QString& countryCode)
{
    FlagPainter next = m_painter;
    next.countryCode = countryCode;
    setPainter(next);
}

void WorldClockFlag::setFlagHeight(qreal height)
{
    if (qFuzzyCompare(height, m_height))
        return;
    // Must be stored first, as sizeHint computes the new fixed size from it.
    m_height = height;
    setFixedSize(sizeHint());
    update();
}

void WorldClockFlag::setPainter(FlagPainter painter)
{
    // Compared before the move, while m_painter still holds the old values.
    const bool repaint = painter.shouldRepaint(m_painter);
    m_painter = std::move(painter);
    if (repaint)
        update();
}

QSize WorldClockFlag::sizeHint() const
{
    // Both sides round on their own: a height of 15 gives 22.5 and so 23 × 15.
    return QSize(qRound(m_height * 1.5), qRound(m_height));
}

void WorldClockFlag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.paint(painter, QSizeF(width(), height()));
}

} // namespace velk
