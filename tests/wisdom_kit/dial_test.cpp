/*
 * Tests the zodiac dial from its geometry up to the widget that shows it. The first tests compare
 * angles, arcs, glyphs and rays with computed values; the next ones paint the whole dial into an
 * image and sample its pixels; the last ones drive the wheel widget and count how often it renders
 * the dial. Angles are in radians with y pointing down, so they grow clockwise, and 0 points to
 * the right. The widget tests set a process-wide appearance override that has to be taken back
 * afterwards.
 */
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "features/wisdom/presentation/zodiac_dial.h"
#include "features/wisdom/presentation/zodiac_wheel.h"
#include "support/test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

// Tolerance for computed angles and coordinates. Comparisons that go through Qt's curves or
// through pixels use wider ones.
constexpr qreal kNear = 1e-6;

// Angles that differ by whole turns name the same direction.
qreal sameTurn(qreal a)
{
    // fmod keeps the sign of its argument, so a negative remainder is lifted by a turn: -pi/2
    // becomes 3*pi/2. Values on either side of a whole turn still end up far apart, so this suits
    // only directions away from 0.
    qreal r = std::fmod(a, 2 * M_PI);
    if (r < 0)
        r += 2 * M_PI;
    return r;
}

QImage renderDial(ZodiacSign sign, bool dark, int side = 640, const QString& locale = QStringLiteral("en"))
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the ground has to be painted before the dial.
    image.fill(dark ? QColor(28, 27, 31) : QColor(250, 248, 244));
    QPainter painter(&image);
    paintEngravedDial(painter, QRectF(0, 0, side, side), sign, dark, locale);
    return image;
}

QPoint dialPixel(int side, qreal gridRadius, qreal angle)
{
    // gridRadius is in the dial's own units and is scaled by the image's side, so the same radius
    // meets the same ring at any size.
    const QPointF p =
        QPointF(side / 2.0, side / 2.0) + zodiacDial::polar(gridRadius * side / zodiacDial::gridSize, angle);
    return p.toPoint();
}

TEST(ZodiacDialGeometry, SectorsRunClockwiseFromAriesAtTheTop)
{
    // Twelve sectors of pi/6 each start from -pi/2. Cancer is three further, at 0, and Pisces
    // eleven further, at 4*pi/3; the angle is not brought back below pi.
    EXPECT_NEAR(zodiacDial::signAngle(ZodiacSign::aries), -M_PI / 2, kNear);
    EXPECT_NEAR(zodiacDial::signAngle(ZodiacSign::cancer), 0, kNear);
    EXPECT_NEAR(zodiacDial::signAngle(ZodiacSign::libra), M_PI / 2, kNear);
    EXPECT_NEAR(zodiacDial::signAngle(ZodiacSign::pisces), 4 * M_PI / 3, kNear);
    // With y downwards a clockwise quarter from +x points down.
    const QPointF down = zodiacDial::polar(10, M_PI / 2);
    EXPECT_NEAR(down.x(), 0, kNear);
    EXPECT_NEAR(down.y(), 10, kNear);
}

TEST(ZodiacDialGeometry, ArcsTurnClockwiseInQtsCounterClockwiseDegrees)
{
    EXPECT_DOUBLE_EQ(zodiacDial::qtDegrees(M_PI / 2), -90);
    struct Case {
        qreal start, sweep;
        QPointF from, to;
    };
    // The end points alone cannot settle the direction: in the second case a half circle from top
    // to bottom ends at the same point either way round. The midpoint check further down tells the
    // two apart. The third case has a negative sweep and runs back from pi to pi/2.
    const QList<Case> cases{
        {0, M_PI / 2, {10, 0}, {0, 10}},
        {-M_PI / 2, M_PI, {0, -10}, {0, 10}},
        {M_PI, -M_PI / 2, {-10, 0}, {0, 10}},
    };
    for (const Case& c : cases) {
        QPainterPath path;
        zodiacDial::addArc(path, 10, c.start, c.sweep);
        // The path was empty, so its first element is where the arc starts.
        const QPointF first = path.elementAt(0);
        EXPECT_NEAR(first.x(), c.from.x(), 1e-3);
        EXPECT_NEAR(first.y(), c.from.y(), 1e-3);
        EXPECT_NEAR(path.currentPosition().x(), c.to.x(), 1e-3) << c.start << " " << c.sweep;
        EXPECT_NEAR(path.currentPosition().y(), c.to.y(), 1e-3) << c.start << " " << c.sweep;
        // It really goes the clockwise way: the half-way point lies at start + sweep / 2.
        const QPointF mid = path.pointAtPercent(0.5);
        const QPointF expected = zodiacDial::polar(10, c.start + c.sweep / 2);
        EXPECT_NEAR(mid.x(), expected.x(), 0.05);
        EXPECT_NEAR(mid.y(), expected.y(), 0.05);
    }
}

TEST(ZodiacDialGeometry, SweepGradientPutsEachStopAtItsClockwiseAngle)
{
    // Red stands at both ends so that the colours meet at the seam. A rotation that is no simple
    // fraction of a turn keeps a wrong sign from going unnoticed.
    const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220), yellow(230, 220, 0);
    const qreal rotation = -0.61;
    const QConicalGradient gradient = zodiacDial::sweepGradient(
        QPointF(100, 100), rotation, {{0, red}, {0.25, green}, {0.5, blue}, {0.75, yellow}, {1, red}});
    // The stops come reversed for Qt's counter-clockwise turn.
    ASSERT_EQ(gradient.stops().size(), 5);
    EXPECT_DOUBLE_EQ(gradient.stops().first().first, 0.0);
    // Reversing sends a stop at p to 1 - p, so yellow moves from 0.75 to 0.25 and comes second.
    // The angle changes sign as well: -0.61 clockwise is +0.61 for Qt.
    EXPECT_EQ(gradient.stops().at(1).second, yellow);
    EXPECT_NEAR(gradient.angle(), qRadiansToDegrees(0.61), 1e-9);

    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
    }
    struct Case {
        qreal stop;
        QColor color;
    };
    // Red is left out because it lies on the seam. The sample for 0.25 is taken at pi/2 - 0.61,
    // about 0.96 radians, and 80 pixels from the centre keeps it within the image. The tolerance
    // of 12 covers rounding to whole pixels.
    for (const Case& c : {Case{0.25, green}, Case{0.5, blue}, Case{0.75, yellow}}) {
        const QPoint p = (QPointF(100, 100) + zodiacDial::polar(80, c.stop * 2 * M_PI + rotation)).toPoint();
        const QColor got = image.pixelColor(p);
        EXPECT_NEAR(got.red(), c.color.red(), 12) << c.stop;
        EXPECT_NEAR(got.green(), c.color.green(), 12) << c.stop;
        EXPECT_NEAR(got.blue(), c.color.blue(), 12) << c.stop;
    }
}

TEST(ZodiacDialGeometry, GleamEndsOnTheSelectedSignsCentreLine)
{
    struct Case {
        ZodiacSign sign;
        qreal end;
    };
    for (const Case& c : {Case{ZodiacSign::aries, -M_PI / 2}, Case{ZodiacSign::pisces, 4 * M_PI / 3}}) {
        // The pair is the arc's start and its length, so their sum is the leading end. Progress
        // stops just short of 1 because at 1 itself there is no arc any more.
        const auto arc = zodiacDial::gleamArc(c.sign, 1 - 1e-9);
        ASSERT_TRUE(arc.has_value());
        EXPECT_NEAR(arc->second, 0.62, kNear);
        EXPECT_NEAR(arc->first + arc->second, c.end, 1e-6);
        // Half way it is half a turn behind.
        const auto half = zodiacDial::gleamArc(c.sign, 0.5);
        ASSERT_TRUE(half.has_value());
        EXPECT_NEAR(sameTurn(half->first + half->second), sameTurn(c.end + M_PI), 1e-6);
    }
    // An arc exists only strictly between 0 and 1, so callers have to handle an empty result at
    // both ends of the animation.
    for (const qreal t : {-0.5, 0.0, 1.0, 1.5})
        EXPECT_FALSE(zodiacDial::gleamArc(ZodiacSign::leo, t).has_value()) << t;
}

TEST(ZodiacDialGeometry, NoLabelStandsUpsideDown)
{
    struct Case {
        ZodiacSign sign;
        qreal rotation;
    };
    // The expected values are the sector's angle plus a quarter turn, less half a turn for the
    // signs along the bottom. Virgo sits at pi/3, which gives 5*pi/6 and would read upside down,
    // so it becomes -pi/6. Capricorn, at pi on the left, keeps its 3*pi/2.
    const QList<Case> cases{
        {ZodiacSign::cancer, M_PI / 2},        // right: reads downwards
        {ZodiacSign::capricorn, 3 * M_PI / 2}, // left: reads upwards
        {ZodiacSign::libra, 0},                // bottom: upright
        {ZodiacSign::virgo, -M_PI / 6},        // beside libra: turned back, not over
        {ZodiacSign::scorpio, M_PI / 6},
        {ZodiacSign::aries, 0}, // top: upright
    };
    for (const Case& c : cases)
        EXPECT_NEAR(zodiacDial::labelRotation(c.sign), c.rotation, kNear) << int(c.sign);
}

TEST(ZodiacDialGeometry, LabelsFollowTheLocaleInCapitals)
{
    EXPECT_EQ(zodiacDial::label(ZodiacSign::gemini, QStringLiteral("en")), QStringLiteral("GEMINI"));
    EXPECT_EQ(zodiacDial::label(ZodiacSign::gemini, QStringLiteral("zh_Hant")), QStringLiteral("雙子座"));
    // A region after the script must not change the choice of traditional text.
    EXPECT_EQ(zodiacDial::label(ZodiacSign::gemini, QStringLiteral("zh_Hant_TW")), QStringLiteral("雙子座"));
    EXPECT_EQ(zodiacDial::label(ZodiacSign::gemini, QStringLiteral("zh")), QStringLiteral("双子座"));
}

TEST(ZodiacGlyph, EverySymbolIsDrawnInsideItsGrid)
{
    for (int i = 0; i < 12; ++i) {
        // The cast relies on the signs being numbered 0 to 11 without gaps.
        const QPainterPath path = zodiacGlyph(static_cast<ZodiacSign>(i));
        ASSERT_FALSE(path.isEmpty()) << i;
        // This rectangle includes the control points, so it is at least as large as the drawn
        // curve. A glyph that passes is certainly inside the 24 by 24 grid.
        const QRectF bounds = path.controlPointRect();
        EXPECT_GE(bounds.left(), 0) << i;
        EXPECT_GE(bounds.top(), 0) << i;
        EXPECT_LE(bounds.right(), 24) << i;
        EXPECT_LE(bounds.bottom(), 24) << i;
        // A symbol, not a dot: it spans a good part of the grid.
        EXPECT_GE(std::max(bounds.width(), bounds.height()), 14) << i;
    }
}

TEST(ZodiacGlyph, AquariusAndPiscesFollowTheirGivenPoints)
{
    const QPainterPath aquarius = zodiacGlyph(ZodiacSign::aquarius);
    QList<QPointF> points;
    for (int i = 0; i < aquarius.elementCount(); ++i)
        points.append(aquarius.elementAt(i));
    // Two equal zigzags of six points, the second 7 units lower. Comparing the element lists
    // exactly also rules out curves, as their control points would appear as extra elements.
    QList<QPointF> expected;
    for (const qreal y : {7.0, 14.0})
        expected << QPointF(2, y + 3) << QPointF(6, y) << QPointF(10, y + 3) << QPointF(14, y)
                 << QPointF(18, y + 3) << QPointF(22, y);
    EXPECT_EQ(points, expected);

    const QPainterPath pisces = zodiacGlyph(ZodiacSign::pisces);
    // The arcs bend towards the middle and the bar runs across.
    EXPECT_TRUE(pisces.controlPointRect().contains(QRectF(3, 3, 18, 18)));
    // The point at 0 percent is simply the start of the path, so this fixes where the drawing of
    // the glyph begins.
    const QPointF leftMid = pisces.pointAtPercent(0.0);
    EXPECT_EQ(leftMid, QPointF(5, 3));
    // The bar is looked for as two consecutive elements from left to right. Drawn from right to
    // left it would look the same but would not be found.
    bool bar = false;
    for (int i = 0; i + 1 < pisces.elementCount(); ++i)
        bar = bar || (QPointF(pisces.elementAt(i)) == QPointF(3, 12) &&
                      QPointF(pisces.elementAt(i + 1)) == QPointF(21, 12));
    EXPECT_TRUE(bar);
}

TEST(ZodiacDialSun, RaysReachTheirRingsAndStayInside)
{
    // Samples 201 points along the outline and returns the smallest and largest distance from the
    // origin. Points on the curve are used because control points can lie beyond what is drawn.
    const auto reach = [](const QPainterPath& path) {
        qreal near = 1e9, far = 0;
        for (int i = 0; i <= 200; ++i) {
            const QPointF p = path.pointAtPercent(i / 200.0);
            const qreal d = std::hypot(p.x(), p.y());
            near = std::min(near, d);
            far = std::max(far, d);
        }
        return QPair<qreal, qreal>(near, far);
    };
    const auto longRay = reach(zodiacDial::sunLongRay());
    EXPECT_NEAR(longRay.first, 12, 1);
    EXPECT_NEAR(longRay.second, 38, 0.5);
    const auto shortRay = reach(zodiacDial::sunShortRay());
    EXPECT_NEAR(shortRay.first, 12, 1);
    EXPECT_NEAR(shortRay.second, 29, 0.5);
    // Both stand inside the sun's ring and point straight up before they are turned.
    for (const QPainterPath& ray : {zodiacDial::sunLongRay(), zodiacDial::sunShortRay()}) {
        // With y pointing down, a bottom edge below zero means that the whole ray lies above the
        // centre. The centre's x may be off by up to 1.5 because the rays are slightly bent.
        EXPECT_LT(ray.controlPointRect().bottom(), 0);
        EXPECT_LT(std::abs(ray.controlPointRect().center().x()), 1.5);
    }
    const auto veins = reach(zodiacDial::sunLongVein());
    EXPECT_LT(veins.second, 38);
}

TEST(ZodiacDialSun, EightLongRaysStandAroundTheSun)
{
    // Between the short rays' tips and the long rays' ones only the long rays are drawn: each
    // eighth of a turn holds one, with the dial's ground on either side of it.
    const int side = 640;
    // In grid units the short rays end at about 29 and the long ones at 38, so a circle at 32
    // crosses only the long ones. Changing either length means choosing this radius again.
    const qreal radius = 32;
    for (const bool dark : {false, true}) {
        const QImage dial = renderDial(ZodiacSign::aries, dark, side);
        // Adds up the differences of the three channels. The threshold of 60 out of a possible 765
        // keeps faint shading from counting as a ray.
        const auto differs = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                       std::abs(qBlue(a) - qBlue(b)) >
                   60;
        };
        int rays = 0;
        // The search starts a tenth of a step, 4.5 degrees, before the straight direction to
        // follow the bend. The two ground samples lie 22.5 degrees to either side, halfway to the
        // neighbouring rays.
        for (int k = 0; k < 8; ++k) {
            // The rays bend a little: look a few degrees either side of where one stands.
            const qreal along = -M_PI / 2 + (k - 0.1) * M_PI / 4;
            const QRgb before = dial.pixel(dialPixel(side, radius, along - M_PI / 8));
            const QRgb after = dial.pixel(dialPixel(side, radius, along + M_PI / 8));
            bool found = false;
            // Scans about 4.6 degrees both ways in small steps. One pixel that stands out from the
            // ground on both sides is enough, which excludes a mere edge between two shades.
            for (qreal turn = -0.08; turn <= 0.08 && !found; turn += 0.01) {
                const QRgb ray = dial.pixel(dialPixel(side, radius, along + turn));
                found = differs(ray, before) && differs(ray, after);
            }
            if (found)
                ++rays;
        }
        EXPECT_EQ(rays, 8) << (dark ? "dark" : "light");
    }
}

TEST(EngravedDial, TheLitSectorMovesWithTheSign)
{
    // A point just inside the rim, off the sector's centre line: only the lit fill reaches it.
    const int side = 640;
    for (const bool dark : {false, true}) {
        // A sector reaches pi/12, about 0.26 radians, to each side of its centre line, so an
        // offset of 0.12 leaves the line but stays well within the sector.
        const QPoint inAries = dialPixel(side, 145.3, zodiacDial::signAngle(ZodiacSign::aries) + 0.12);
        const QImage aries = renderDial(ZodiacSign::aries, dark, side);
        const QImage taurus = renderDial(ZodiacSign::taurus, dark, side);
        EXPECT_NE(aries.pixelColor(inAries), taurus.pixelColor(inAries)) << dark;
        // And the matching point of taurus's sector lights up in its place.
        const QPoint inTaurus = dialPixel(side, 145.3, zodiacDial::signAngle(ZodiacSign::taurus) + 0.12);
        EXPECT_NE(aries.pixelColor(inTaurus), taurus.pixelColor(inTaurus)) << dark;
        // Unlit, both points look alike.
        EXPECT_EQ(aries.pixelColor(inTaurus), taurus.pixelColor(inAries)) << dark;
    }
}

TEST(EngravedDial, DarkAndLightUseTheirOwnPalettes)
{
    const QImage light = renderDial(ZodiacSign::leo, false, 320);
    const QImage dark = renderDial(ZodiacSign::leo, true, 320);
    EXPECT_NE(light, dark);
    // The selected sign is drawn solid in its own theme's accent, never in the other theme's.
    const auto pixelsOf = [](const QImage& image, QColor color) {
        // Counts exact matches, so the blended pixels along smooth edges are left out and at least
        // one fully covered pixel is needed.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == color;
        return count;
    };
    for (const bool isDark : {false, true}) {
        const QImage& image = isDark ? dark : light;
        EXPECT_GT(pixelsOf(image, zodiacDial::palette(isDark).accent), 0) << isDark;
        // This holds only while neither palette uses the other's accent for anything and no blend
        // happens to produce it.
        EXPECT_EQ(pixelsOf(image, zodiacDial::palette(!isDark).accent), 0) << isDark;
    }
}

// Sets the reduced-motion override for one scope and clears it in the destructor, so it is also
// removed when an ASSERT leaves the test early. The override sits in a shared instance and would
// otherwise carry over into later tests. Declare it before the wheel, so that it is in force when
// the wheel is built and outlasts it.
class WheelMotion {
public:
    explicit WheelMotion(bool reduced)
    {
        PlatformAppearance::Overrides o;
        o.reducedMotion = reduced;
        PlatformAppearance::instance().setOverrides(o);
    }
    ~WheelMotion() { PlatformAppearance::instance().clearOverrides(); }
};

TEST(ZodiacWheel, DrawsTheDialOnceAndOnlyTheGleamAfterwards)
{
    WheelMotion motion(false);
    ZodiacWheel wheel(ZodiacSign::pisces);
    wheel.setLocaleName(QStringLiteral("en"));
    wheel.resize(400, 352);
    wheel.show();
    ASSERT_TRUE(wheel.hasGleam());
    EXPECT_TRUE(wheel.isGleaming());
    // Waiting for the gleam to end lets its frames pass first. The count of 1 below then shows
    // that they were painted without rendering the dial again.
    ASSERT_TRUE(test::waitUntil([&] { return !wheel.isGleaming(); }));
    wheel.repaint();
    EXPECT_EQ(wheel.dialRenders(), 1);
    // The dial is a square on the shorter side, centred in the widget: 352 of 400 pixels leaves
    // (400 - 352) / 2 = 24 at the left.
    EXPECT_EQ(wheel.dialRect(), QRect(24, 0, 352, 352));

    struct Step {
        std::function<void()> change;
        int renders;
    };
    // The numbers are running totals, so the order of the steps matters. Setting the same sign
    // again costs nothing, while a new sign, locale or dial size costs one render each. Growing
    // from 300 by 300 to 300 by 320 only moves the dial, since its side stays 300.
    const QList<Step> steps{
        {[&] { wheel.repaint(); }, 1},
        {[&] { wheel.setSign(ZodiacSign::pisces); }, 1},
        {[&] { wheel.setSign(ZodiacSign::aries); }, 2},
        {[&] { wheel.setLocaleName(QStringLiteral("zh_Hant")); }, 3},
        {[&] { wheel.resize(300, 300); }, 4},
        {[&] { wheel.resize(300, 320); }, 4},
    };
    for (const Step& s : steps) {
        s.change();
        // repaint() paints at once instead of queueing an update, so the counter is current when
        // it is read.
        wheel.repaint();
        EXPECT_EQ(wheel.dialRenders(), s.renders);
    }
}

TEST(ZodiacWheel, NoGleamUnderReducedMotion)
{
    WheelMotion motion(true);
    ZodiacWheel wheel(ZodiacSign::leo);
    wheel.resize(320, 320);
    wheel.show();
    // Showing the wheel must not start the animation here, and there is no gleam at all, not just
    // a stopped one.
    EXPECT_FALSE(wheel.hasGleam());
    EXPECT_FALSE(wheel.isGleaming());
    // The height follows the width up to a limit of 352: a width of 500 is capped, and 200 stays
    // 200.
    EXPECT_EQ(wheel.heightForWidth(500), 352);
    EXPECT_EQ(wheel.heightForWidth(200), 200);
}

} // namespace
} // namespace velk
