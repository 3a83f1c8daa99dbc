#include "world_clock_support.h"

#include "core/design/color_mix.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "features/toolbox/presentation/world_clock/world_clock_dial.h"
#include "features/toolbox/presentation/world_clock/world_clock_flag.h"
#include "features/toolbox/presentation/world_clock/world_clock_movement.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace velk::test {
namespace {

using C = WorldClockCity;

WallTime tokyoAt(int hour, int minute, int second = 0)
{
    return ClockRegion::forCity(C::tokyo).timeAt(instantIn("Asia/Tokyo", 2026, 3, 2, hour, minute, second));
}

// Paints into a transparent image of the given size.
template <typename Paint> QImage paintImage(QSize size, Paint paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

TEST(ColorMixTest, MovesEveryChannelAndRoundsToNearest)
{
    EXPECT_EQ(mixColor(0xFF000000, 0xFFFFFFFF, 0.5).rgba(), 0xFF808080u); // 127.5 rounds up
    EXPECT_EQ(mixColor(0x00000000, 0xFF0000FF, 0.25).rgba(), qRgba(0, 0, 64, 64));
    EXPECT_EQ(mixColor(0xFF123456, 0xFF654321, 0).rgba(), 0xFF123456u);
    EXPECT_EQ(mixColor(0xFF123456, 0xFF654321, 1).rgba(), 0xFF654321u);
    EXPECT_EQ(withOpacity(QColor(Qt::black), 0.6).alpha(), 153);
}

TEST(DialTest, StylesAndColoursByCityNightAndTheme)
{
    const DialStyle none = dialStyle(std::nullopt);
    EXPECT_EQ(none.accent, 0xFF8B7463u);
    EXPECT_EQ(none.hands, DialHandsShape::sword);
    EXPECT_EQ(none.markers, DialMarkers::numerals);
    EXPECT_EQ(dialStyle(C::beijing), (DialStyle{0xFFA45538, DialHandsShape::feuille, DialMarkers::han}));
    EXPECT_EQ(dialStyle(C::berlin), (DialStyle{0xFF535F70, DialHandsShape::needle, DialMarkers::batons}));

    struct Case {
        int hour, minute;
        bool dark;
        bool night;
    };
    const Case cases[] = {{4, 59, false, true},
                          {5, 0, false, false},
                          {19, 29, false, false},
                          {19, 30, false, true},
                          {12, 0, true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(dialIsNight(tokyoAt(c.hour, c.minute), c.dark), c.night) << c.hour << ":" << c.minute;

    // Day face: mix(0xFFFFFCF3, accent, 0.08); night trim: mix(accent, 0xFFFFEED1, 0.58).
    const DialColors day = dialColors(0xFF8B7463, false);
    EXPECT_EQ(day.face.rgba(), mixColor(0xFFFFFCF3, 0xFF8B7463, 0.08).rgba());
    EXPECT_EQ(day.ink.rgba(), 0xFF212538u);
    const DialColors night = dialColors(0xFF8B7463, true);
    EXPECT_EQ(night.trim.rgba(), mixColor(0xFF8B7463, 0xFFFFEED1, 0.58).rgba());
    EXPECT_EQ(night.ink.rgba(), 0xFFF7F2E6u);
}

TEST(DialTest, HandAnglesFollowTheWallTime)
{
    struct Case {
        int hour, minute, second;
        double hourAngle, minuteAngle, secondAngle;
    };
    const Case cases[] = {
        {3, 0, 0, 90, 0, 0},
        {15, 0, 0, 90, 0, 0},
        {10, 30, 0, 315, 180, 0},
        {0, 0, 45, 0.375, 4.5, 270},
    };
    for (const Case& c : cases) {
        const DialHandAngles angles = dialHandAngles(dialSeconds(tokyoAt(c.hour, c.minute, c.second)));
        EXPECT_NEAR(angles.hour, c.hourAngle, 1e-9) << c.hour << ":" << c.minute;
        EXPECT_NEAR(angles.minute, c.minuteAngle, 1e-9);
        EXPECT_NEAR(angles.second, c.secondAngle, 1e-9);
    }
    // Times before the epoch still read as positive clock positions.
    EXPECT_NEAR(dialHandAngles(-3600).hour, 330, 1e-9);
}

TEST(DialTest, AJumpGlidesOverItsLastSecondOnlyAndANewOffsetJumpsAtOnce)
{
    ThemeContext::instance().apply(Brightness::light);
    PlatformAppearance::Overrides motion;
    motion.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(motion);
    EXPECT_DOUBLE_EQ(WorldClockDial::shownSeconds(100, 3700), 3699);
    EXPECT_DOUBLE_EQ(WorldClockDial::shownSeconds(3699.5, 3700), 3699.5);

    const WallTime start = tokyoAt(9, 0);
    WorldClockDial dial(start, 156, C::tokyo, u"Tokyo"_qs);
    dial.show(); // a dial off screen does not glide
    drainEvents();
    const double target = dialSeconds(start);
    EXPECT_DOUBLE_EQ(dial.hands().seconds, target); // first shown at once
    const WallTime hourLater = tokyoAt(10, 0);
    dial.setTime(hourLater);
    EXPECT_GE(dial.hands().seconds, dialSeconds(hourLater) - 1.0);
    EXPECT_LT(dial.hands().seconds, dialSeconds(hourLater));
    EXPECT_TRUE(waitUntil([&] { return dial.hands().seconds == dialSeconds(hourLater); }));

    // Another city: no glide, even when the time moves on with it.
    dial.setCity(C::seoul);
    EXPECT_DOUBLE_EQ(dial.hands().seconds, dialSeconds(hourLater));
    const WallTime next = tokyoAt(10, 0, 1);
    dial.setTime(next);
    EXPECT_DOUBLE_EQ(dial.hands().seconds, dialSeconds(next));

    // Reduced motion: jumps, and the wheels stand still.
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(reduced);
    const WallTime later = tokyoAt(10, 0, 2);
    dial.setTime(later);
    EXPECT_DOUBLE_EQ(dial.hands().seconds, dialSeconds(later));
    EXPECT_TRUE(dial.hands().animationsDisabled);
    PlatformAppearance::instance().clearOverrides();
}

TEST(DialTest, TheFaceIsPaintedAgainOnlyWhenItChanges)
{
    ThemeContext::instance().apply(Brightness::light);
    QWidget window;
    auto* dial = new WorldClockDial(tokyoAt(9, 0), 156, C::tokyo, u"Tokyo"_qs, &window);
    window.show();
    drainEvents();
    const int painted = dial->facePaints();
    EXPECT_GE(painted, 1);
    dial->setTime(tokyoAt(9, 0, 1));
    dial->repaint();
    EXPECT_EQ(dial->facePaints(), painted);
    dial->setTime(tokyoAt(20, 0)); // night begins
    dial->repaint();
    EXPECT_EQ(dial->facePaints(), painted + 1);
    EXPECT_TRUE(dial->face().night);
}

// A dial with no part on screen (its page hidden, or scrolled out of view) shows each new time at
// once and runs no glide; one on screen glides on the shared frame timer.
TEST(DialTest, OnlyADialOnScreenGlides)
{
    ThemeContext::instance().apply(Brightness::light);
    PlatformAppearance::Overrides motion;
    motion.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(motion);
    QWidget window;
    window.resize(400, 400);
    auto* dial = new WorldClockDial(tokyoAt(9, 0), 156, C::tokyo, u"Tokyo"_qs, &window);

    // Not shown.
    dial->setTime(tokyoAt(9, 0, 1));
    EXPECT_FALSE(dial->gliding());
    EXPECT_DOUBLE_EQ(dial->hands().seconds, dialSeconds(tokyoAt(9, 0, 1)));

    window.show();
    drainEvents();
    dial->setTime(tokyoAt(9, 0, 2));
    EXPECT_TRUE(dial->gliding());
    EXPECT_TRUE(waitUntil([&] { return !dial->gliding(); }));
    EXPECT_DOUBLE_EQ(dial->hands().seconds, dialSeconds(tokyoAt(9, 0, 2)));

    // Shown but moved outside its parent, as in a scrolled list.
    dial->move(0, 1000);
    dial->setTime(tokyoAt(9, 0, 3));
    EXPECT_FALSE(dial->gliding());
    EXPECT_DOUBLE_EQ(dial->hands().seconds, dialSeconds(tokyoAt(9, 0, 3)));
    PlatformAppearance::instance().clearOverrides();
}

// Records the region of every paint event a widget gets.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// A new second paints the hands' old and new places and the wheels' window, not the whole dial,
// and never the face into its cache.
TEST(DialTest, ANewSecondRepaintsOnlyWhereTheHandsAre)
{
    ThemeContext::instance().apply(Brightness::light);
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true; // one repaint a second, no glide frames
    PlatformAppearance::instance().setOverrides(reduced);
    QWidget window;
    auto* dial = new WorldClockDial(tokyoAt(9, 0, 10), 156, C::tokyo, u"Tokyo"_qs, &window);
    window.show();
    drainEvents();
    const int faces = dial->facePaints();
    const int hands = dial->handsPaints();
    PaintRegions paints(dial);

    dial->setTime(tokyoAt(9, 0, 11));
    drainEvents();
    ASSERT_FALSE(paints.regions.isEmpty());
    QRegion painted;
    for (const QRegion& region : paints.regions)
        painted += region;
    EXPECT_EQ(dial->facePaints(), faces);
    EXPECT_GT(dial->handsPaints(), hands);
    // The second hand's tip at 11 s and the centre are painted; the far side of the face is not.
    const qreal a = qDegreesToRadians(66.0);
    EXPECT_TRUE(
        painted.contains(QPoint(qRound(78 + 0.4 * 156 * std::sin(a)), qRound(78 - 0.4 * 156 * std::cos(a)))));
    EXPECT_TRUE(painted.contains(QPoint(78, 78)));
    EXPECT_FALSE(painted.contains(QPoint(20, 78))); // 9 o'clock's marker
    EXPECT_FALSE(painted.contains(QPoint(78, 10))); // the bezel at 12
    EXPECT_LT(painted.boundingRect().width() * painted.boundingRect().height(), 156 * 156 / 2);
    PlatformAppearance::instance().clearOverrides();
}

// A new second draws the wheels and the hour and minute hands once, into the tick's picture; the
// glide's frames after it paint only where the second hand was and is.
TEST(DialTest, AGlidesFramesRepaintOnlyTheSecondHand)
{
    ThemeContext::instance().apply(Brightness::light);
    PlatformAppearance::Overrides motion;
    motion.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(motion);
    QWidget window;
    auto* dial = new WorldClockDial(tokyoAt(9, 0, 10), 156, C::tokyo, u"Tokyo"_qs, &window);
    window.show();
    drainEvents();
    const int ticks = dial->tickPaints();
    const int paints = dial->handsPaints();
    PaintRegions regions(dial);

    dial->setTime(tokyoAt(9, 0, 11));
    ASSERT_TRUE(dial->gliding());
    ASSERT_TRUE(waitUntil([&] { return !dial->gliding(); }));
    drainEvents();
    EXPECT_EQ(dial->tickPaints(), ticks + 1);
    // The tick's paint and at most one a frame of 40 ms until the rest is under a quarter pixel
    // (160 ms on this dial), never the 220 ms glide's last sub-pixel frames.
    EXPECT_GE(dial->handsPaints(), paints + 1);
    EXPECT_LE(dial->handsPaints(), paints + 5);
    ASSERT_FALSE(regions.regions.isEmpty());
    // 9 o'clock: the hour hand's tip and the wheels' window's left end lie far from the second hand.
    const QPoint hourTip(78 - qRound(0.2 * 156), 78);
    const QPoint wheelsLeft(qRound(0.27 * 156), qRound(0.62 * 156));
    EXPECT_TRUE(regions.regions.first().contains(hourTip));
    EXPECT_TRUE(regions.regions.first().contains(wheelsLeft));
    for (qsizetype i = 1; i < regions.regions.size(); ++i) {
        EXPECT_FALSE(regions.regions.at(i).contains(hourTip)) << i;
        EXPECT_FALSE(regions.regions.at(i).contains(wheelsLeft)) << i;
    }

    // Three seconds without a glide: one tick picture and one paint each.
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = true;
    PlatformAppearance::instance().setOverrides(reduced);
    dial->setTime(tokyoAt(9, 0, 12));
    drainEvents();
    const int ticksBefore = dial->tickPaints();
    const int paintsBefore = dial->handsPaints();
    for (int second = 13; second <= 15; ++second) {
        dial->setTime(tokyoAt(9, 0, second));
        drainEvents();
    }
    EXPECT_EQ(dial->tickPaints(), ticksBefore + 3);
    EXPECT_EQ(dial->handsPaints(), paintsBefore + 3);
    PlatformAppearance::instance().clearOverrides();
}

TEST(DialTest, AGlideEndsWhenTheRestMovesTheTipUnderAQuarterPixel)
{
    // The tip lies 42 % of the side from the centre and turns 6 degrees a second.
    const struct {
        double secondsLeft;
        qreal side;
        bool invisible;
    } cases[] = {{0, 156, true},    {0.03, 156, true},  {0.04, 156, false}, {0.09, 156, false},
                 {0.01, 400, true}, {0.02, 400, false}, {-0.02, 156, true}, {0.05, 40, true}};
    for (const auto& c : cases)
        EXPECT_EQ(WorldClockDial::glideRestIsInvisible(c.secondsLeft, c.side), c.invisible)
            << c.secondsLeft << " s on " << c.side;
}

// The dial's pictures (the face, then the wheels and the hour and minute hands) put together with
// the second hand draw what the two painters draw straight onto a canvas.
TEST(DialTest, ADialAtRestLooksAsItsPaintersDrawIt)
{
    PlatformAppearance::Overrides reduced;
    reduced.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(reduced);
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        QWidget window;
        auto* dial = new WorldClockDial(tokyoAt(10, 8, 37), 156, C::london, u"London"_qs, &window);
        window.show();
        drainEvents();
        ASSERT_FALSE(dial->gliding());
        QImage shown(dial->size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        dial->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage drawn = paintImage(dial->size(), [&](QPainter& p) {
            dial->face().paint(p, QSizeF(dial->size()));
            dial->hands().paint(p, QSizeF(dial->size()));
        });
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                    std::abs(qBlue(a) - qBlue(b)) > 2 || std::abs(qAlpha(a) - qAlpha(b)) > 2)
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << (brightness == Brightness::dark ? "dark" : "light");
    }
    ThemeContext::instance().apply(Brightness::light);
    PlatformAppearance::instance().clearOverrides();
}

TEST(MovementTest, WheelGeometryPhasesAndTurns)
{
    struct Case {
        const Wheel& wheel;
        double root, tip;
        int windows;
    };
    const Case cases[] = {{ClockDialMovement::small(), 3.18, 4.82, 3},
                          {ClockDialMovement::medium(), 7.42, 8.58, 3},
                          {ClockDialMovement::large(), 11.42, 12.58, 4}};
    for (const Case& c : cases) {
        EXPECT_NEAR(c.wheel.rootRadius(), c.root, 1e-9);
        EXPECT_NEAR(c.wheel.tipRadius(), c.tip, 1e-9);
        EXPECT_EQ(c.wheel.spokeWindows(), c.windows);
        // The outline reaches the tip radius and no further.
        qreal farthest = 0;
        const QPainterPath& outline = c.wheel.outline();
        for (int i = 0; i < outline.elementCount(); ++i)
            farthest = std::max(farthest, std::hypot(outline.elementAt(i).x, outline.elementAt(i).y));
        EXPECT_NEAR(farthest, c.tip, 1e-9);
    }
    EXPECT_NEAR(ClockDialMovement::medium().centre.x(), 53.80, 0.01);
    EXPECT_NEAR(ClockDialMovement::medium().centre.y(), 72.92, 0.01);
    EXPECT_NEAR(ClockDialMovement::large().centre.x(), 34.78, 0.01);
    EXPECT_NEAR(ClockDialMovement::mediumPhase(), 0.59375, 1e-6);
    EXPECT_NEAR(ClockDialMovement::smallPhase(), -1.05, 1e-6);

    const auto rest = ClockDialMovement::turnsAt(std::nullopt);
    EXPECT_NEAR(rest.large, 0, 1e-12);
    const auto at90 = ClockDialMovement::turnsAt(90);
    EXPECT_NEAR(at90.small, 1.5 + ClockDialMovement::smallPhase(), 1e-12);
    EXPECT_NEAR(at90.medium, -0.75 + ClockDialMovement::mediumPhase(), 1e-12);
    EXPECT_NEAR(at90.large, 0.5, 1e-12);
    const auto minute = ClockDialMovement::turnsAt(60);
    EXPECT_NEAR(minute.small - rest.small, 1, 1e-12);
    EXPECT_NEAR(minute.medium - rest.medium, -0.5, 1e-12);
    EXPECT_NEAR(minute.large - rest.large, 1.0 / 3, 1e-12);
}

TEST(MovementTest, WheelsStayInsideTheWindow)
{
    // 100 × 100 frame painted 1:1; the large wheel reaches x 22.2, left of the window.
    const QImage image = paintImage(
        {100, 100}, [](QPainter& p) { ClockDialMovement::paintWheels(p, QColor(0xFF8B7463), 0.0); });
    EXPECT_EQ(qAlpha(image.pixel(23, 66)), 0);
    EXPECT_EQ(qAlpha(image.pixel(23, 67)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 81)), 0);
    EXPECT_GT(qAlpha(image.pixel(63, 66)), 0); // the small wheel's hub
}

TEST(FlagTest, CodesStarsAndPixels)
{
    const QList<QPointF> stars = FlagPainter::usStars();
    EXPECT_EQ(stars.size(), 50);
    int six = 0, five = 0;
    for (int row = 0; row < 9; ++row) {
        const auto count = std::count_if(stars.begin(), stars.end(), [row](const QPointF& p) {
            return std::abs(p.y() - (1.0 + 1.1 * row)) < 1e-9;
        });
        six += count == 6;
        five += count == 5;
    }
    EXPECT_EQ(six, 5);
    EXPECT_EQ(five, 4);

    const auto render = [](const QString& code) {
        return paintImage({150, 100}, [&](QPainter& p) {
            FlagPainter{code, QColor(Qt::black)}.paint(p, {150, 100});
        });
    };
    EXPECT_EQ(render(u"JP"_qs).pixel(75, 50), 0xFFBC002Du);
    EXPECT_EQ(render(u"DE"_qs).pixel(75, 90), 0xFFFFCC00u);
    for (const char* code : {"us", "AT", ""}) {
        const QImage empty = render(QString::fromLatin1(code));
        EXPECT_EQ(qAlpha(empty.pixel(75, 50)), 0) << code; // inside: nothing
        EXPECT_GT(qAlpha(empty.pixel(75, 0)), 0) << code;  // the outline
        EXPECT_FALSE(FlagPainter::knows(QString::fromLatin1(code)));
    }
    EXPECT_TRUE(FlagPainter::knows(u"KR"_qs));

    const FlagPainter a{u"US"_qs, QColor(Qt::black)};
    EXPECT_FALSE(a.shouldRepaint(a));
    EXPECT_TRUE((FlagPainter{u"GB"_qs, QColor(Qt::black)}).shouldRepaint(a));
    EXPECT_TRUE((FlagPainter{u"US"_qs, QColor(Qt::gray)}).shouldRepaint(a));

    ThemeContext::instance().apply(Brightness::light);
    WorldClockFlag flag(u"FR"_qs, 16);
    EXPECT_EQ(flag.sizeHint(), QSize(24, 16));
}

} // namespace
} // namespace velk::test
