/*
 * Draws an analogue clock dial and glides its hands to each new time. The painters are plain
 * values working in units of 100 across the dial: the widget builds a new one, compares it with
 * the one it holds and schedules a repaint only if they differ. Time comes in as wall seconds,
 * becomes a target, and one shared timer steps the gliding dials toward it. Painting is layered:
 * the face in one pixmap, a copy with the wheels, hour and minute hands in a second, the second
 * hand straight onto the widget. The hands take shape and colours from the face, so that is
 * rebuilt first.
 */
#include "features/toolbox/presentation/world_clock/world_clock_dial.h"

#include "core/design/color_mix.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "features/toolbox/domain/clock/clock_region.h"
#include "features/toolbox/presentation/world_clock/world_clock_movement.h"

#include <QConicalGradient>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace velk {

namespace world_clock_dial_style {
constexpr qreal kFrame = 100;
constexpr QPointF kCentre(50, 50);
constexpr qreal kBezelRadius = 49;
constexpr qreal kFaceRadius = 46.2;
constexpr qreal kOuterRing = 44.8;
constexpr qreal kInnerRing = 33.0;
constexpr qreal kRingStroke = 0.48;
constexpr qreal kTrackOuter = 44;
constexpr qreal kMarkerRadius = 37.3;
constexpr qreal kLabelSize = 6.5;
constexpr int kLabelWeight = 600;
constexpr qreal kLabelSpacing = 0.2;
constexpr qreal kLabelWidth = 55;
constexpr QPointF kLabelCentre(50, 31);
constexpr qreal kNumeralSize = 7.8;
constexpr qreal kHanSize = 6.6;
// Text is laid out ten times larger and scaled down: QFont pixel sizes are whole numbers.
constexpr qreal kTextUpscale = 10;
// With a frame every 40 ms a full glide takes about six timer frames, and fewer when the rest of
// the way is too small to see.
constexpr int kGlideMs = 220;
constexpr QRgb kNightBase = 0xFF121826;
constexpr QRgb kDayBase = 0xFFFFFCF3;
constexpr QRgb kNightInk = 0xFFF7F2E6;
constexpr QRgb kDayInk = 0xFF212538;
constexpr QRgb kNightTrim = 0xFFFFEED1;
constexpr QRgb kDayTrim = 0xFF402D28;
constexpr QRgb kBezelDark = 0xFF131927;
constexpr QRgb kShadow = 0x99000000;
constexpr qreal kShadowElevation = 1.3;
} // namespace world_clock_dial_style

namespace {

namespace wcds = world_clock_dial_style;

// The painter in the dial's own units: kFrame across the shorter side, antialiased.
void toDialUnits(QPainter& p, const QSizeF& size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A 200 pixel dial gets a scale of 2. The origin stays at the top left corner, so a size that
    // is not square leaves the spare room at the right or bottom.
    const qreal scale = std::min(size.width(), size.height()) / wcds::kFrame;
    p.scale(scale, scale);
}

// The hour and minute hands' lengths and widths, in dial units.
constexpr struct {
    qreal length, width;
} kHourHand{23, 2.75}, kMinuteHand{33, 1.8};

// Zero degrees points up and angles grow clockwise. Screen y grows downward, hence the minus on
// the cosine: radius 10 at 0 degrees gives (50, 40), at 90 degrees (60, 50).
QPointF dialPoint(qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return wcds::kCentre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

double dialPositiveMod(double value, double modulus)
{
    // fmod keeps the sign of its first argument, so a time before the epoch would give a negative
    // angle: -1 against 60 yields -1 here and is lifted to 59.
    const double r = std::fmod(value, modulus);
    return r < 0 ? r + modulus : r;
}

// One line of text centred on a point, in frame units.
void dialText(QPainter& p, const QString& text, QPointF centre, qreal size, int weight, const QString& family,
              qreal spacing, qreal maxWidth, Qt::LayoutDirection direction)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    // The upscale keeps the fraction that whole pixel sizes would lose: 7.8 becomes 78, where
    // rounding it directly would give 8.
    font.setPixelSize(qRound(size * wcds::kTextUpscale));
    font.setWeight(QFont::Weight(weight));
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing * wcds::kTextUpscale);
    const QFontMetricsF metrics(font);
    QString shown = text;
    // A width of 0 means no limit, which the numerals use. The limit is scaled like the font, so
    // 55 frame units are compared as 550.
    if (maxWidth > 0)
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth * wcds::kTextUpscale);
    // Measured after eliding, so that a shortened label is centred by what is really shown.
    const qreal width = metrics.horizontalAdvance(shown);
    p.save();
    p.translate(centre);
    p.scale(1 / wcds::kTextUpscale, 1 / wcds::kTextUpscale);
    p.setFont(font);
    p.setLayoutDirection(direction);
    // The origin now lies on the wanted centre, so the box is spread evenly around it. The pen is
    // left alone: the text takes the colour the caller set.
    const QRectF box(-width / 2, -metrics.height() / 2, width, metrics.height());
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
    p.restore();
}

// The outline points to 12 o'clock with the pivot at the origin: the tip at y = -length, the tail
// at y = 4. The width is a base measure and not the full breadth; the sword, for one, reaches a
// whole width to either side at 0.68 of its length. handPixels measures this same outline to find
// what to repaint.
QPainterPath dialHandOutline(DialHandsShape shape, qreal length, qreal width)
{
    const qreal L = length;
    const qreal W = width;
    // Every shape starts at the left corner of the tail and ends at the right one, so closing the
    // path draws the tail's flat edge.
    QPainterPath path(QPointF(-0.52 * W, 4));
    switch (shape) {
    case DialHandsShape::feuille:
        path.cubicTo({-0.5 * W, -5}, {-1.8 * W, -0.66 * L}, {0, -L});
        path.cubicTo({1.8 * W, -0.66 * L}, {0.5 * W, -5}, {0.52 * W, 4});
        break;
    case DialHandsShape::sword:
        path.lineTo(-W, -0.68 * L);
        path.lineTo(0, -L);
        path.lineTo(W, -0.68 * L);
        path.lineTo(0.52 * W, 4);
        break;
    case DialHandsShape::needle:
        path.lineTo(-0.72 * W, 2 - L);
        path.lineTo(0, -L);
        path.lineTo(0.72 * W, 2 - L);
        path.lineTo(0.52 * W, 4);
        break;
    }
    path.closeSubpath();
    return path;
}

// One hand, drawn in a frame whose origin is the dial's centre. The toolkit has no path shadow:
// the shadow is the outline dropped down the screen in two steps of fading black, a hard-edged
// stand-in for the blurred shadow an elevation of 1.3 casts.
void paintDialHand(QPainter& p, double fraction, qreal length, qreal width, DialHandsShape shape,
                   const QColor& ink, const QColor& trim)
{
    // The path is turned, not the painter. With a turned painter the shadow's downward shift would
    // turn too and fall to a different side at each hour.
    QTransform turn;
    turn.rotate(fraction * 360.0);
    const QPainterPath hand = turn.map(dialHandOutline(shape, length, width));
    const QColor shadow = QColor::fromRgba(wcds::kShadow);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(shadow, shadow.alphaF() * 0.25));
    p.drawPath(hand.translated(0, wcds::kShadowElevation));
    p.setBrush(withOpacity(shadow, shadow.alphaF() * 0.35));
    p.drawPath(hand.translated(0, wcds::kShadowElevation / 2));
    p.setBrush(ink);
    p.drawPath(hand);
    p.setPen(QPen(trim, 0.65));
    p.drawLine(turn.map(QPointF(0, -2)), turn.map(QPointF(0, -0.7 * length)));
}

} // namespace

DialStyle dialStyle(std::optional<WorldClockCity> city)
{
    using C = WorldClockCity;
    using H = DialHandsShape;
    using M = DialMarkers;
    if (!city)
        return {0xFF8B7463, H::sword, M::numerals};
    switch (*city) {
    case C::newYork:
        return {0xFFA47336, H::sword, M::facets};
    case C::sanFrancisco:
        return {0xFFB85039, H::needle, M::numerals};
    case C::london:
        return {0xFF38615A, H::feuille, M::roman};
    case C::berlin:
        return {0xFF535F70, H::needle, M::batons};
    case C::paris:
        return {0xFF74547F, H::feuille, M::roman};
    case C::dubai:
        return {0xFF977137, H::sword, M::facets};
    case C::delhi:
        return {0xFFA7522F, H::feuille, M::numerals};
    case C::beijing:
        return {0xFFA45538, H::feuille, M::han};
    case C::tokyo:
        return {0xFF9D4150, H::sword, M::batons};
    case C::seoul:
        return {0xFF485494, H::needle, M::facets};
    case C::saoPaulo:
        return {0xFF3E7453, H::sword, M::numerals};
    }
    // Reached for a value without a case above; the defaults of DialStyle equal the row for a
    // clock without a city.
    return {};
}

DialColors dialColors(QRgb accent, bool night)
{
    // Face and trim are both mixed with the accent, while the ink is a fixed colour for day or
    // night.
    const QColor a = QColor::fromRgba(accent);
    if (night) {
        return {mixColor(QColor::fromRgba(wcds::kNightBase), a, 0.18), QColor::fromRgba(wcds::kNightInk),
                mixColor(a, QColor::fromRgba(wcds::kNightTrim), 0.58)};
    }
    return {mixColor(QColor::fromRgba(wcds::kDayBase), a, 0.08), QColor::fromRgba(wcds::kDayInk),
            mixColor(a, QColor::fromRgba(wcds::kDayTrim), 0.16)};
}

bool dialIsNight(const WallTime& time, bool darkTheme)
{
    return darkTheme || isNightLight(clockLightAt(time));
}

double dialSeconds(const WallTime& time)
{
    // Dividing by 1000.0 keeps the milliseconds. 1500 ms at an offset of 3600 seconds gives
    // 3601.5, which the hands show as one and a half seconds past one.
    return time.msSinceEpoch / 1000.0 + double(time.utcOffsetSeconds);
}

DialHandAngles dialHandAngles(double seconds)
{
    // The wrap happens only here. The value itself keeps growing, so a glide from second 59 to 60
    // runs forward instead of back round the dial. For 3601.5 the angles are 30.0125, 0.15 and 9
    // degrees.
    return {dialPositiveMod(seconds, 43200) / 43200 * 360, dialPositiveMod(seconds, 3600) / 3600 * 360,
            dialPositiveMod(seconds, 60) * 6};
}

// Works from back to front, each part covering the ones before: bezel, face disc, rings, minute
// track, hour markers, label, window. The hands are left out, since the result is cached and
// reused while they move.
void DialFace::paint(QPainter& p, const QSizeF& size) const
{
    p.save();
    toDialUnits(p, size);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor white(Qt::white);

    // Bezel: a sweep clockwise from 12 o'clock; Qt's runs counter-clockwise, so the stops are mirrored.
    const QColor light = mixColor(colors.trim, white, 0.57);
    const QColor dark = mixColor(colors.trim, QColor::fromRgba(wcds::kBezelDark), 0.55);
    QConicalGradient bezel(wcds::kCentre, 90);
    // The first and last stops share a colour, so no seam shows at 12 o'clock where the sweep
    // closes.
    const QPair<qreal, QColor> bezelStops[] = {{0, colors.trim},    {0.15, light}, {0.34, dark},
                                               {0.48, colors.trim}, {0.65, light}, {0.85, dark},
                                               {1.0, colors.trim}};
    // The stop at 0.15 goes in at 0.85, which lies 54 degrees clockwise from the top.
    for (const auto& [at, color] : bezelStops)
        bezel.setColorAt(1.0 - at, color);
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(wcds::kCentre, wcds::kBezelRadius, wcds::kBezelRadius);

    // The highlight sits up and to the left of the centre. The farthest point of the face is about
    // 79 units from it, some 0.68 of this radius, which is where the plain face colour is reached.
    QRadialGradient glow(QPointF(30.4, 23.54), 1.18 * 98);
    glow.setColorAt(0, mixColor(colors.face, white, night ? 0.1 : 0.73));
    glow.setColorAt(0.68, colors.face);
    glow.setColorAt(1.0, mixColor(colors.face, colors.trim, night ? 0.12 : 0.09));
    p.setBrush(glow);
    // Covers the middle of the bezel disc and leaves a rim 2.8 units wide.
    p.drawEllipse(wcds::kCentre, wcds::kFaceRadius, wcds::kFaceRadius);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(colors.trim, 0.61), wcds::kRingStroke));
    p.drawEllipse(wcds::kCentre, wcds::kOuterRing, wcds::kOuterRing);
    p.setPen(QPen(withOpacity(colors.trim, 0.33), wcds::kRingStroke));
    p.drawEllipse(wcds::kCentre, wcds::kInnerRing, wcds::kInnerRing);

    for (int i = 0; i < 60; ++i) {
        const bool quarter = i % 15 == 0;
        const bool five = i % 5 == 0;
        const qreal inner = five ? 41.5 : 43;
        // Every quarter mark is also a five-minute mark, so the quarter has to be tested first to
        // get its heavier stroke.
        const qreal width = quarter ? 1.25 : five ? 0.9 : 0.4;
        const QColor color = five ? colors.trim : withOpacity(colors.ink, 0.39);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(dialPoint(inner, i * 6), dialPoint(wcds::kTrackOuter, i * 6));
    }

    // The index is the hour with 12 at index 0, matching an angle of 30 degrees per step. Built
    // once and shared by every dial.
    static const QStringList roman{u"XII"_qs, u"I"_qs,   u"II"_qs,   u"III"_qs, u"IV"_qs, u"V"_qs,
                                   u"VI"_qs,  u"VII"_qs, u"VIII"_qs, u"IX"_qs,  u"X"_qs,  u"XI"_qs};
    static const QStringList han{u"十二"_qs, u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs,
                                 u"六"_qs,   u"七"_qs, u"八"_qs, u"九"_qs, u"十"_qs, u"十一"_qs};
    for (int i = 0; i < 12; ++i) {
        const qreal angle = i * 30;
        const bool quarter = i % 3 == 0;
        // Only 12, 3, 6 and 9 carry a numeral, baton or facet. The other eight hours fall through
        // to the short stroke at the end, whatever the style.
        const bool text =
            quarter && (style.markers == DialMarkers::roman || style.markers == DialMarkers::numerals ||
                        style.markers == DialMarkers::han);
        if (text) {
            p.setPen(colors.ink);
            const QString numeral = style.markers == DialMarkers::roman ? roman.at(i)
                                    : style.markers == DialMarkers::han ? han.at(i)
                                                                        : QString::number(i == 0 ? 12 : i);
            dialText(p, numeral, dialPoint(wcds::kMarkerRadius, angle),
                     style.markers == DialMarkers::han ? wcds::kHanSize : wcds::kNumeralSize, 700,
                     style.markers == DialMarkers::roman ? u"serif"_qs : QString(), 0, 0, Qt::LeftToRight);
        } else if (quarter && style.markers == DialMarkers::batons) {
            p.setPen(QPen(colors.trim, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(dialPoint(34.7, angle), dialPoint(40, angle));
        } else if (quarter && style.markers == DialMarkers::facets) {
            const QPointF anchor = dialPoint(wcds::kMarkerRadius, angle);
            const QPointF out = dialPoint(wcds::kMarkerRadius + 3.65, angle) - anchor;
            // The outward vector turned by a right angle and shortened from 3.65 to 1.8, the
            // diamond's half width. At 12 o'clock (0, -3.65) becomes (1.8, 0).
            const QPointF across(-out.y() * 1.8 / 3.65, out.x() * 1.8 / 3.65);
            p.setPen(Qt::NoPen);
            p.setBrush(colors.trim);
            p.drawPolygon(QPolygonF{anchor + out, anchor + across, anchor - out, anchor - across});
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(QPen(colors.trim, 0.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(dialPoint(37.1, angle), dialPoint(38.7, angle));
        }
    }

    p.setPen(withOpacity(colors.ink, 0.87));
    // The label alone follows the widget's layout direction; the numerals are fixed to left to
    // right.
    dialText(p, label, wcds::kLabelCentre, wcds::kLabelSize, wcds::kLabelWeight, QString(),
             wcds::kLabelSpacing, wcds::kLabelWidth, direction);

    ClockDialMovement::paintWindow(p, colors.face, colors.trim);
    p.restore();
}

namespace {

// A box in frame units as pixels of a dial of this side, a pixel more on every side for
// antialiasing.
QRect dialPixels(const QRectF& frameRect, qreal side)
{
    const qreal scale = side / wcds::kFrame;
    const QRectF r(frameRect.x() * scale, frameRect.y() * scale, frameRect.width() * scale,
                   frameRect.height() * scale);
    // Rounds outward to whole pixels before adding the margin. On a side of 200 the box (47, 47,
    // 6, 6) becomes (94, 94, 12, 12) and then (93, 93, 14, 14).
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// What an hour or minute hand covers, its shadow and axis line with it.
QRect handPixels(DialHandsShape shape, double degrees, qreal length, qreal width, qreal side)
{
    // Turns the outline just as paintDialHand does. If that method draws farther out, through a
    // longer shadow or a thicker pen, this box has to grow too, or remnants of the old hand stay
    // on screen.
    QTransform turn;
    turn.rotate(degrees);
    const QRectF outline = turn.map(dialHandOutline(shape, length, width)).boundingRect();
    // The shadow falls below the outline; the axis line's pen reaches a little past it.
    return dialPixels(outline.united(outline.translated(0, wcds::kShadowElevation))
                          .adjusted(-0.5, -0.5, 0.5, 0.5)
                          .translated(wcds::kCentre),
                      side);
}

} // namespace

void DialHands::paint(QPainter& p, const QSizeF& size) const
{
    // The wheels come first because the hands pass over them. The widget calls the parts
    // separately instead, so that it can keep all but the second hand in a pixmap.
    paintWheels(p, size);
    paintHands(p, size);
}

void DialHands::paintWheels(QPainter& p, const QSizeF& size) const
{
    p.save();
    toDialUnits(p, size);
    // Without animations no time is handed over. tickRegion leaves the window out under the same
    // condition, so the two checks have to change together.
    ClockDialMovement::paintWheels(p, trim,
                                   animationsDisabled ? std::nullopt : std::optional<double>(tick()));
    p.restore();
}

void DialHands::paintHands(QPainter& p, const QSizeF& size) const
{
    paintTickHands(p, size);
    paintSecondHand(p, size);
}

void DialHands::paintTickHands(QPainter& p, const QSizeF& size) const
{
    p.save();
    toDialUnits(p, size);
    p.translate(wcds::kCentre);
    const DialHandAngles ticked = dialHandAngles(tick());
    // paintDialHand takes a fraction of a turn, not degrees. The hour hand goes first, so the
    // minute hand lies over it when they meet.
    paintDialHand(p, ticked.hour / 360, kHourHand.length, kHourHand.width, hands, ink, trim);
    paintDialHand(p, ticked.minute / 360, kMinuteHand.length, kMinuteHand.width, hands, ink, trim);
    p.restore();
}

void DialHands::paintSecondHand(QPainter& p, const QSizeF& size) const
{
    p.save();
    toDialUnits(p, size);
    p.translate(wcds::kCentre);
    // Uses the gliding seconds, unlike the other two hands, which use the tick. The lengths and
    // radii below are repeated in secondRegion, and the 42 also in glideRestIsInvisible; all have
    // to agree.
    const qreal a = qDegreesToRadians(dialHandAngles(seconds).second);
    const QPointF u(std::sin(a), -std::cos(a));
    p.setPen(QPen(trim, 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(-8 * u, 42 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(trim);
    p.drawEllipse(-8 * u, 1.5, 1.5);
    p.drawEllipse(QPointF(0, 0), 2.9, 2.9);
    // The small cap is drawn last, on top of the larger one, which hides where the hands cross.
    p.setBrush(ink);
    p.drawEllipse(QPointF(0, 0), 1.25, 1.25);
    p.restore();
}

QRect DialHands::wheelsRect(qreal side)
{
    return dialPixels(ClockDialMovement::window().boundingRect(), side);
}

QRegion DialHands::tickRegion(qreal side) const
{
    QRegion covered;
    if (!animationsDisabled)
        covered += wheelsRect(side);
    const DialHandAngles angles = dialHandAngles(tick());
    covered += handPixels(hands, angles.hour, kHourHand.length, kHourHand.width, side);
    covered += handPixels(hands, angles.minute, kMinuteHand.length, kMinuteHand.width, side);
    return covered;
}

QRegion DialHands::secondRegion(qreal side) const
{
    const qreal a = qDegreesToRadians(dialHandAngles(seconds).second);
    const QPointF u(std::sin(a), -std::cos(a));
    // The two ends are not always top left and bottom right: at second 45 the raw width is -50, so
    // the box is normalized first. The margin of 1.6 covers the tail's disc of radius 1.5 and the
    // round line ends.
    QRegion covered = dialPixels(
        QRectF(-8 * u, 42 * u).normalized().adjusted(-1.6, -1.6, 1.6, 1.6).translated(wcds::kCentre), side);
    // The centre cap has a radius of 2.9 and sticks out beyond the narrow box of an upright or
    // level hand.
    covered += dialPixels(QRectF(-3, -3, 6, 6).translated(wcds::kCentre), side);
    return covered;
}

// The one timer every gliding dial moves on, so the dials' frames are painted together.
class DialGlide {
public:
    static DialGlide& instance()
    {
        static DialGlide glide;
        return glide;
    }

    qint64 now() const { return m_clock.elapsed(); }

    void add(WorldClockDial* dial)
    {
        // A dial that gets a new target in the middle of a glide is already listed; a second entry
        // would move it twice per frame.
        if (!m_dials.contains(dial))
            m_dials.append(dial);
        if (!m_timer) {
            // The application owns the timer and deletes it at its end, while this object is
            // static and lives longer. The QPointer then turns null instead of dangling.
            m_timer = new QTimer(QCoreApplication::instance());
            m_timer->setInterval(WorldClockDial::kGlideFrameMs);
            QObject::connect(m_timer, &QTimer::timeout, [this] { frame(); });
        }
        // A running timer is not restarted, since that would delay the next frame of the dials
        // already moving.
        if (!m_timer->isActive())
            m_timer->start();
    }

    // Leaves the timer alone: the next frame finds the list empty and stops it.
    void remove(WorldClockDial* dial) { m_dials.removeAll(dial); }

private:
    DialGlide() { m_clock.start(); }

    void frame()
    {
        const qint64 at = now();
        // Looped over as a copy, because finished dials are taken out of m_dials on the way.
        const QList<QPointer<WorldClockDial>> dials = m_dials;
        for (const QPointer<WorldClockDial>& dial : dials) {
            // For a dial that no longer exists the pointer is null, and removing null clears all
            // such entries.
            if (!dial || !dial->glideTo(at))
                m_dials.removeAll(dial);
        }
        if (m_dials.isEmpty())
            m_timer->stop();
    }

    QElapsedTimer m_clock;
    QPointer<QTimer> m_timer;
    QList<QPointer<WorldClockDial>> m_dials;
};

WorldClockDial::WorldClockDial(const WallTime& time, qreal size, std::optional<WorldClockCity> city,
                               const QString& label, QWidget* parent)
    : QWidget(parent), m_time(time), m_size(size), m_city(city), m_label(label)
{
    setFixedSize(sizeHint());
    onThemeChanged(this, [this] { rebuildFace(); });
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { rebuildFace(); });
    // No glide key exists yet, so this first time is shown without a glide.
    setTime(time);
}

WorldClockDial::~WorldClockDial()
{
    // Done while the object is still a whole WorldClockDial, before the base destructors run, so
    // its entry can still be matched.
    DialGlide::instance().remove(this);
}

QSize WorldClockDial::sizeHint() const
{
    const int side = qRound(m_size);
    return {side, side};
}

void WorldClockDial::setDialSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    setFixedSize(sizeHint());
    // The size is not part of DialFace, so no comparison of faces would notice this change.
    m_faceDirty = true;
    update();
}

// Changes the look at once, but the hands keep showing the previous city's time until setTime is
// called.
void WorldClockDial::setCity(std::optional<WorldClockCity> city)
{
    if (city == m_city)
        return;
    // The next time shown starts a new glide key, so the new city's time shows without a glide.
    m_city = city;
    rebuildFace();
}

void WorldClockDial::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    rebuildFace();
}

void WorldClockDial::setTime(const WallTime& time)
{
    // Stored before rebuildFace, which reads it to choose between day and night. The face in turn
    // has to be current before setShown copies its hand shape and colours.
    m_time = time;
    rebuildFace();
    m_target = dialSeconds(time);
    // The offset is part of the key, so a change to or from summer time makes the hands jump
    // rather than glide through an hour. An empty key differs from any pair and counts as fresh.
    const std::pair<std::optional<WorldClockCity>, int> key{m_city, time.utcOffsetSeconds};
    const bool fresh = m_animationKey != key;
    m_animationKey = key;
    // A dial with no part on screen shows the new time at once: nobody would see the frames.
    if (fresh || PlatformAppearance::instance().reducedMotion() || !isVisible() ||
        visibleRegion().isEmpty()) {
        // A glide still running is dropped as well, otherwise its next frame would go on from the
        // old start.
        m_glideFrom.reset();
        DialGlide::instance().remove(this);
        m_animated = m_target;
        setShown(m_target);
        return;
    }
    DialGlide& glide = DialGlide::instance();
    // A new time in mid-glide carries on from the animated value reached so far, so the hand does
    // not jump back. At rest it starts from the seconds on display.
    m_glideFrom = std::pair{m_glideFrom ? m_animated : m_hands.seconds, glide.now()};
    m_animated = m_glideFrom->first;
    // Listed before the first frame is drawn. If that frame already ends the glide, the timer's
    // next frame takes the dial out again.
    glide.add(this);
    // The glide's first frame at once: a long jump shows its last second from here on.
    glideTo(glide.now());
}

bool WorldClockDial::glideRestIsInvisible(double secondsLeft, qreal side)
{
    // The second hand's tip lies 42 frame units from the centre and turns 6 degrees a second.
    const double tipPixels = std::abs(secondsLeft) * qDegreesToRadians(6.0) * 42 * side / wcds::kFrame;
    // On a side of 200 the tip moves about 8.8 pixels per second, so a glide may end with less
    // than about 0.028 seconds to go.
    return tipPixels < 0.25;
}

bool WorldClockDial::gliding() const
{
    return m_glideFrom.has_value();
}

bool WorldClockDial::glideTo(qint64 nowMs)
{
    // Tells DialGlide to drop a dial whose glide was cancelled.
    if (!m_glideFrom)
        return false;
    const double t = std::clamp(double(nowMs - m_glideFrom->second) / wcds::kGlideMs, 0.0, 1.0);
    // Fast at first, then slowing: halfway through the time 0.875 of the way is done, so a
    // one-second step has an eighth of a second left.
    const double eased = 1 - std::pow(1 - t, 3); // ease-out cubic
    // At the end the target is taken as it is, with no rounding error from the sum. A step back in
    // time goes through the same formula, and shownSeconds then leaves the value unclamped, so the
    // hand travels the whole way back.
    m_animated = t >= 1 ? m_target : m_glideFrom->first + (m_target - m_glideFrom->first) * eased;
    // The ease-out's last frames move the hand by a fraction of a pixel: nobody sees them.
    const bool done = t >= 1 || glideRestIsInvisible(m_target - shownSeconds(m_animated, m_target),
                                                     std::min(width(), height()));
    if (done)
        m_animated = m_target;
    // A jump from 100 to 160 animates all 60 seconds but shows 159 until the animated value passes
    // it, at about 164 ms, and only then moves over the last second.
    setShown(shownSeconds(m_animated, m_target));
    if (done)
        m_glideFrom.reset();
    return m_glideFrom.has_value();
}

void WorldClockDial::setShown(double seconds)
{
    DialHands next = m_hands;
    next.seconds = seconds;
    // The hour and minute hands and the wheels take the target at once; only the second hand
    // follows the glide.
    next.tickSeconds = m_target;
    next.animationsDisabled = PlatformAppearance::instance().reducedMotion();
    next.hands = m_face.style.hands;
    next.ink = m_face.colors.ink;
    next.trim = m_face.colors.trim;
    if (!next.shouldRepaint(m_hands))
        return;
    const bool sameLook = next.animationsDisabled == m_hands.animationsDisabled &&
                          next.hands == m_hands.hands && next.ink == m_hands.ink && next.trim == m_hands.trim;
    const qreal side = std::min(width(), height());
    // Where the hands and wheels were and where they are now: the face elsewhere stands. Within a
    // second's glide only the second hand moves.
    QRegion dirty;
    // A new shape, colour or motion setting affects parts that the time regions need not cover, so
    // the whole widget is repainted.
    if (!sameLook)
        dirty = rect();
    else if (next.tick() != m_hands.tick())
        dirty = m_hands.region(side) + next.region(side);
    else
        dirty = m_hands.secondRegion(side) + next.secondRegion(side);
    // Replaced only after the regions are worked out. Otherwise the old places would be lost and
    // the previous second hand would stay visible.
    m_hands = next;
    update(dirty);
}

void WorldClockDial::rebuildFace()
{
    DialFace next;
    next.label = m_label;
    next.direction = layoutDirection();
    next.style = dialStyle(m_city);
    next.night = dialIsNight(m_time, ThemeContext::of(this).isDark());
    next.colors = dialColors(next.style.accent, next.night);
    // Until the first paint the cache is null, so the face is taken over even if it equals the
    // default one.
    if (next.shouldRepaint(m_face) || m_faceCache.isNull()) {
        m_face = next;
        m_faceDirty = true;
        update();
    }
    // Runs even when the face is unchanged, with the seconds as they were: it passes on a new hand
    // shape or colours and reads the reduced motion setting again.
    setShown(m_hands.seconds);
}

void WorldClockDial::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The direction matters only to the label, which is painted into the face, so the face has to
    // be made again.
    if (event->type() == QEvent::LayoutDirectionChange)
        rebuildFace();
}

void WorldClockDial::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The caches are held in device pixels so they stay sharp on scaled screens: a side of 75 at a
    // ratio of 1.5 needs 113 pixels.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_faceDirty || m_faceCache.size() != pixels || m_faceCache.devicePixelRatio() != ratio) {
        m_faceCache = QPixmap(pixels);
        m_faceCache.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and the corners outside the bezel are not painted
        // over.
        m_faceCache.fill(Qt::transparent);
        QPainter cache(&m_faceCache);
        m_face.paint(cache, QSizeF(size()));
        m_faceDirty = false;
        // Also serves as a version number: the tick picture remembers which face paint it was made
        // over and is redone when this moves on.
        ++m_facePaints;
    }
    // With the seconds set to zero, frames that differ only in the second hand compare equal and
    // reuse the picture.
    DialHands look = m_hands;
    look.seconds = 0; // the second hand is not in the tick's picture
    if (m_tickCacheFor != look || m_tickCache.size() != pixels || m_tickCache.devicePixelRatio() != ratio ||
        m_tickFace != m_facePaints) {
        // Drawn on a copy, so the face cache stays free of hands and can serve the next tick.
        m_tickCache = m_faceCache.copy();
        m_tickCache.setDevicePixelRatio(ratio);
        // This painter ends with the block, before the pixmap is drawn onto the widget below.
        QPainter cache(&m_tickCache);
        m_hands.paintWheels(cache, QSizeF(size()));
        m_hands.paintTickHands(cache, QSizeF(size()));
        m_tickCacheFor = look;
        m_tickFace = m_facePaints;
        ++m_tickPaints;
    }
    // The painter is clipped to what changed: within a second's glide, the second hand's old and
    // new places.
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_tickCache);
    // Drawn onto the widget and never into a cache, so moving it needs no more than copying the
    // picture back over its old place.
    m_hands.paintSecondHand(painter, QSizeF(size()));
    ++m_handsPaints;
}

} // namespace velk
