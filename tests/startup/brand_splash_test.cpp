/*
 * Checks the start-up splash from its pure timeline up to the widget that plays it. The timeline
 * tests feed a fraction of the duration to the frame function and compare the values it returns.
 * The widget tests follow one path: the first frame is reported, the logo is read in the
 * background, the animation runs, and the child page takes over. Most of them pause the animation
 * and set its time by hand, so that their checks do not depend on how fast the machine is.
 */
#include "shell/brand_splash.h"
#include "shell/first_frame_notice.h"

#include "support/test_support.h"

#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QThreadPool>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

namespace velk {
namespace {

// Built from the source directory known at compile time, so the tests find the logo from whatever
// directory they are run in.
QString logoPath()
{
    return QStringLiteral(VELK_SOURCE_DIR "/assets/branding/splash_logo.png");
}

// Turns milliseconds into the fraction of the duration that the timeline works with; with a
// duration of 1550, 775 ms gives 0.5.
double at(int ms)
{
    return double(ms) / kBrandSplashDurationMs;
}

// Both curves must start at exactly 0, end at exactly 1 and never fall in between, or a part of
// the splash would visibly step back.
TEST(BrandSplashTimeline, CurvesHitTheirEndsAndKnownMidpoints)
{
    for (const CubicBezierCurve& curve : {kStandardEaseOut, kSineEaseInOut}) {
        EXPECT_DOUBLE_EQ(curve.transform(0), 0);
        EXPECT_DOUBLE_EQ(curve.transform(1), 1);
        double last = 0;
        for (int i = 1; i < 100; ++i) {
            const double value = curve.transform(i / 100.0);
            EXPECT_GE(value, last);
            last = value;
        }
    }
    // Reference values from solving the curves by bisection.
    EXPECT_NEAR(kSineEaseInOut.transform(0.5), 0.5032239, 1e-6);
    EXPECT_NEAR(kStandardEaseOut.transform(0.5), 0.6846432, 1e-6);
}

TEST(BrandSplashTimeline, PartsFollowTheirIntervals)
{
    // The expected frame at one moment. A negative scale means that the scale is still under way
    // and is not compared.
    struct Case {
        int ms;
        double opacity, scale, turns, offset, name;
    };
    // The times sit just at or beside the edges of the intervals: of 1550 ms, 279 is 0.18, 341 is
    // 0.22, 1178 is 0.76, 1193 is just under 0.77 and 1380 is just over 0.89.
    const Case cases[] = {
        {0, 0, 0.45, -0.375, 0.4375, 0},  {279, 1, -1, -0.375, 0.4375, 0}, // opacity done at 0.18
        {341, 1, 1.0, -0.375, 0.4375, 0}, // scale done at 0.22, the turn not yet started
        {1178, 1, 1.0, 0, 0, 0},          // turn and quarters in place at 0.76
        {1193, 1, 1.0, 0, 0, 0},          // the name still fully transparent
        {1380, 1, 1.0, 0, 0, 1},          // and fully opaque here
        {1550, 1, 1.0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const BrandSplashFrame frame = brandSplashFrameAt(at(c.ms));
        EXPECT_NEAR(frame.logoOpacity, c.opacity, 1e-3);
        if (c.scale >= 0) {
            EXPECT_NEAR(frame.logoScale, c.scale, 1e-3);
        }
        EXPECT_NEAR(frame.rotationTurns, c.turns, 1e-3);
        EXPECT_NEAR(frame.quarterOffset, c.offset, 1e-3);
        EXPECT_DOUBLE_EQ(frame.nameOpacity, c.name);
    }
    // Half way through the turn.
    const BrandSplashFrame middle = brandSplashFrameAt(0.49);
    // The turn runs from 0.22 to 0.76, so 0.49 is its middle, where the sine curve has reached
    // 0.5032239 as checked above. What remains of the turn is -0.375 × 0.4967761, about -0.186,
    // and the quarters share the same progress.
    EXPECT_NEAR(middle.rotationTurns, -0.375 * (1 - 0.5032239), 1e-6);
    EXPECT_NEAR(middle.quarterOffset, 0.4375 * (1 - 0.5032239), 1e-6);
    // 0.83 of 1550 ms is 1286.5 ms, half way between the last transparent and the first opaque row
    // of the table; the name is already past half its opacity there.
    const BrandSplashFrame fading = brandSplashFrameAt(0.83);
    EXPECT_GT(fading.nameOpacity, 0.5);
    EXPECT_LT(fading.nameOpacity, 1);
}

// Supplies what a splash needs and counts how often its child is built. The option callbacks read
// the rig's fields when they are called, so a test can change the title or the motion setting
// after the splash is made. They hold a pointer to the rig, which therefore has to outlive the
// splash; declaring it first sees to that.
struct SplashRig {
    FirstFrameNotice firstFrame;
    bool reduced = false;
    int childBuilds = 0;
    QString title = QStringLiteral("Velk");

    std::unique_ptr<BrandSplash> make(const QString& path = logoPath())
    {
        BrandSplash::Options options;
        options.firstFrame = &firstFrame;
        options.logoPath = path;
        options.reducedMotion = [this] { return reduced; };
        options.title = [this] { return title; };
        options.child = [this] {
            ++childBuilds;
            auto* page = new QLabel(QStringLiteral("home"));
            // The name lets a test find the child inside the splash before the splash hands it
            // out.
            page->setObjectName(QStringLiteral("home"));
            return page;
        };
        auto splash = std::make_unique<BrandSplash>(options);
        // Sized without being shown, which is enough for the tests that render it off screen.
        splash->resize(800, 600);
        return splash;
    }
};

// A paint device that draws nothing and counts the texts painted on it.
class TextCounter : public QPaintDevice {
public:
    explicit TextCounter(QSize size) : m_size(size) {}
    int texts() const { return m_engine.texts; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // QPainter asks the device for its size, depth and resolution, so each of these needs a
    // plausible answer; the values describe a 32 bit surface at 96 dpi with a pixel ratio of 1.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming every feature keeps QPainter from emulating missing ones by other calls, so
        // that text arrives at drawTextItem, where it is counted.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // QPainter does not start painting on an engine whose begin returns false.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        Type type() const override { return QPaintEngine::User; }
        int texts = 0;
    };
    QSize m_size;
    // Mutable because paintEngine is const and still has to hand out an engine that changes while
    // it paints.
    mutable Engine m_engine;
};

// The name is not drawn (nor its text shaped, which fills the font database) while it is fully
// transparent, as in the first frame; it is once it fades in.
TEST(BrandSplash, TheFirstFrameDrawsNoTextTheNameFromItsFadeOn)
{
    SplashRig rig;
    auto splash = rig.make();
    TextCounter first(splash->size());
    splash->render(&first);
    EXPECT_EQ(first.texts(), 0);

    rig.firstFrame.markDone();
    // The animation is looked at only after the logo has loaded, since the splash does not start
    // it earlier.
    ASSERT_TRUE(test::waitUntil([&] { return splash->logoLoaded(); }));
    ASSERT_NE(splash->animation(), nullptr);
    // Once paused, the animation moves only when its time is set below.
    splash->animation()->pause();
    struct Case {
        int ms;
        bool named;
    };
    for (const Case c : {Case{600, false}, Case{1193, false}, Case{1300, true}, Case{1400, true}}) {
        SCOPED_TRACE(c.ms);
        splash->animation()->setCurrentTime(c.ms);
        // A new counter for each moment, because the count only grows.
        TextCounter frame(splash->size());
        splash->render(&frame);
        // Asks whether there was text at all, since one name may reach the engine as several text
        // items.
        EXPECT_EQ(frame.texts() > 0, c.named);
    }
}

TEST(BrandSplash, ReducedMotionShowsTheChildAtOnce)
{
    SplashRig rig;
    rig.reduced = true;
    auto splash = rig.make();
    // Before any frame or logo: the child is already the page.
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Completed);
    ASSERT_NE(splash->child(), nullptr);
    EXPECT_EQ(splash->child()->objectName(), QStringLiteral("home"));
    EXPECT_EQ(rig.childBuilds, 1);
    EXPECT_FALSE(rig.firstFrame.isDone());
    // Nor is a logo read for a page that is already gone, once the first frame comes.
    rig.firstFrame.markDone();
    // First the reading threads must be idle, then the events they may have posted must be
    // delivered; only after both does a missing logo show that no read was started.
    QThreadPool::globalInstance()->waitForDone();
    test::drainEvents();
    EXPECT_FALSE(splash->logoLoaded());
}

TEST(BrandSplash, ReadsTheLogoAfterTheFirstFrameAndStartsOnceItIsRead)
{
    SplashRig rig;
    auto splash = rig.make();
    // No frame yet: the logo is not read (a read started would have ended once the pool is idle),
    // nothing runs and the child does not exist.
    QThreadPool::globalInstance()->waitForDone();
    test::drainEvents();
    EXPECT_FALSE(splash->logoLoaded());
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Waiting);
    EXPECT_EQ(rig.childBuilds, 0);
    rig.firstFrame.markDone();
    // The read is under way: the animation waits for it.
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Waiting);
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    EXPECT_TRUE(splash->hasLogo());
    ASSERT_NE(splash->animation(), nullptr);
    // The times set by hand in these tests are positions within this duration.
    EXPECT_EQ(splash->animation()->duration(), 1550);

    // Step the animation's clock by hand.
    splash->animation()->pause();
    splash->animation()->setCurrentTime(1193);
    EXPECT_DOUBLE_EQ(splash->frame().nameOpacity, 0);
    splash->animation()->setCurrentTime(1380);
    EXPECT_DOUBLE_EQ(splash->frame().nameOpacity, 1);
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Running);
    // From 1380 ms the animation has 170 ms left, which it plays by itself to show that the end
    // comes without help.
    splash->animation()->resume();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Completed; }));
    EXPECT_EQ(rig.childBuilds, 1);
    EXPECT_TRUE(splash->child()->isVisibleTo(splash.get()));
}

TEST(BrandSplash, MakesTheChildNearTheEndAndShowsItAtTheEnd)
{
    SplashRig rig;
    auto splash = rig.make();
    splash->show();
    rig.firstFrame.markDone();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    splash->animation()->pause();
    // Together with the step to 1500 ms below, this places the making of the child between the two
    // times.
    splash->animation()->setCurrentTime(1300);
    test::drainEvents();
    EXPECT_EQ(rig.childBuilds, 0);

    // In the last frames the child is made, hidden, and the splash still shows its own page.
    splash->animation()->setCurrentTime(1500);
    test::drainEvents();
    EXPECT_EQ(rig.childBuilds, 1);
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Running);
    // The splash does not hand the child out before it is completed, so the hidden widget is
    // looked up by its object name instead.
    EXPECT_EQ(splash->child(), nullptr);
    auto* made = splash->findChild<QWidget*>(QStringLiteral("home"));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isVisible());

    // At the end that very child takes over; it is not made twice.
    splash->animation()->resume();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Completed; }));
    EXPECT_EQ(rig.childBuilds, 1);
    EXPECT_EQ(splash->child(), made);
    EXPECT_TRUE(made->isVisible());
}

TEST(BrandSplash, LetsGoOfTheLogoOnceTheChildTakesOver)
{
    SplashRig rig;
    rig.firstFrame.markDone();
    auto splash = rig.make();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    EXPECT_TRUE(splash->hasLogo());
    // Qt stops an animation whose time is set to its full duration, so this jump ends the splash
    // without the wait.
    splash->animation()->setCurrentTime(1550);
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Completed; }));
    EXPECT_FALSE(splash->hasLogo());
}

TEST(BrandSplash, ALogoReadAfterReducedMotionEndedTheSplashIsNotKept)
{
    SplashRig rig;
    auto splash = rig.make();
    rig.firstFrame.markDone();
    // Reduced motion arrives while the logo is still being read.
    rig.reduced = true;
    splash->refreshSettings();
    ASSERT_EQ(splash->phase(), BrandSplash::Phase::Completed);
    // Two separate facts: loaded means that the read has ended, while having a logo means that the
    // image is held. Here the first becomes true and the second stays false.
    ASSERT_TRUE(test::waitUntil([&] { return splash->logoLoaded(); }));
    EXPECT_FALSE(splash->hasLogo());
}

// The first frame was already reported before the splash is made, so the splash must notice that
// from the start and not wait for a signal that has already passed.
TEST(BrandSplash, FirstFrameBeforeLogoWaitsForTheLogo)
{
    SplashRig rig;
    rig.firstFrame.markDone();
    auto splash = rig.make();
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Waiting);
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    EXPECT_TRUE(splash->logoLoaded());
}

// A failed read must count as finished too; otherwise the splash would wait forever and the child
// would never appear.
TEST(BrandSplash, MissingLogoStillRunsTheAnimation)
{
    SplashRig rig;
    rig.firstFrame.markDone();
    auto splash = rig.make(QStringLiteral("/nonexistent/splash_logo.png"));
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() != BrandSplash::Phase::Waiting; }));
    EXPECT_FALSE(splash->hasLogo());
    splash->animation()->setCurrentTime(1550);
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Completed; }));
    EXPECT_EQ(rig.childBuilds, 1);
}

TEST(BrandSplash, SettingsChangeRedrawsWithoutRestarting)
{
    SplashRig rig;
    rig.firstFrame.markDone();
    auto splash = rig.make();
    ASSERT_TRUE(test::waitUntil([&] { return splash->phase() == BrandSplash::Phase::Running; }));
    QVariantAnimation* animation = splash->animation();
    animation->pause();
    animation->setCurrentTime(700);
    rig.title = QStringLiteral("Velk 岚栖");
    // Sent directly, so the splash has handled it by the time the call returns; the new title
    // reaches it through the callback in its options.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(splash.get(), &change);
    QPalette dark = splash->palette();
    dark.setColor(QPalette::Window, Qt::black);
    splash->setPalette(dark);
    // The same animation object at the same time shows that neither the language nor the palette
    // change began the splash anew.
    EXPECT_EQ(splash->animation(), animation);
    EXPECT_EQ(animation->currentTime(), 700);
    EXPECT_EQ(splash->accessibleName(), QStringLiteral("Velk 岚栖"));

    // Reduced motion asked for mid-way ends the splash.
    rig.reduced = true;
    splash->refreshSettings();
    EXPECT_EQ(splash->phase(), BrandSplash::Phase::Completed);
    // At 700 ms the child did not exist yet, so ending early has to build it on the spot, and just
    // once.
    EXPECT_EQ(rig.childBuilds, 1);
}

// The splash is destroyed while it still waits for the first frame. The report that follows must
// not reach it, and no child may be built.
TEST(BrandSplash, ASplashGoneBeforeItsWaitsStartsNothing)
{
    SplashRig rig;
    auto splash = rig.make();
    splash.reset();
    rig.firstFrame.markDone();
    test::drainEvents(20);
    EXPECT_EQ(rig.childBuilds, 0);
}

TEST(FirstFrameNotice, FiresOnceAfterTheWindowFirstPaints)
{
    FirstFrameNotice notice;
    int fired = 0;
    QObject::connect(&notice, &FirstFrameNotice::done, [&] { ++fired; });
    QWidget window;
    auto* inner = new QLabel(QStringLiteral("content"), &window);
    // Given a child widget that has not been painted; the notice must stay open until the window
    // holding it is shown.
    notice.watchFirstPaint(inner);
    test::drainEvents();
    EXPECT_FALSE(notice.isDone()); // nothing drawn while hidden
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return notice.isDone(); }));
    // A second paint must not fire the signal again.
    window.update();
    test::drainEvents();
    EXPECT_EQ(fired, 1);
    int late = 0;
    QObject receiver;
    notice.whenDone(&receiver, [&] { ++late; });
    // No events are drained in between: a callback registered after the notice is done runs within
    // the call itself.
    EXPECT_EQ(late, 1);
}

// Compares the assembled mark with the plain logo scaled to the same size. At progress 1 the turn
// and the offset are 0 and the scale is 1, so the four quarters must join into the original
// picture.
TEST(BrandSplash, MarkPaintsEveryQuarterInPlaceAtTheEnd)
{
    QPixmap logo(logoPath());
    ASSERT_FALSE(logo.isNull());
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintBrandMark(painter, QRectF(0, 0, 128, 128), brandSplashFrameAt(1), logo);
    }
    const QImage reference = logo.toImage()
                                 .scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // One point in each quarter, 34 pixels either side of the centre at 64, which keeps clear of
    // the seams and the outer edge.
    for (const QPoint point : {QPoint(30, 30), QPoint(98, 30), QPoint(98, 98), QPoint(30, 98)}) {
        const QColor a = image.pixelColor(point), b = reference.pixelColor(point);
        // Allows for the two ways of scaling: the differences of the three channels are added up,
        // so 4 in each still passes and 5 in each does not.
        EXPECT_LE(
            std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 12)
            << point.x() << "," << point.y();
    }
}

} // namespace
} // namespace velk
