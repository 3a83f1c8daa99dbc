#include "design_test_support.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/design/theme_cross_fade.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>

namespace velk::test {
namespace {

// A block of the window's colour that counts how often it is drawn.
class Block : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
    }
};

// Counts the paints of another widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QColor windowColour()
{
    return ThemeContext::instance().theme().palette().color(QPalette::Window);
}

// Whether every channel of `c` lies strictly between those of `a` and `b`.
bool between(const QColor& c, const QColor& a, const QColor& b)
{
    const auto inside = [](int v, int x, int y) { return v > std::min(x, y) && v < std::max(x, y); };
    return inside(c.red(), a.red(), b.red()) && inside(c.green(), a.green(), b.green()) &&
           inside(c.blue(), a.blue(), b.blue());
}

class CrossFade : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        window.resize(300, 200);
        auto* column = new QVBoxLayout(&window);
        block = new Block(&window);
        column->addWidget(block);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        drainEvents();
        light = windowColour();
    }
    void TearDown() override
    {
        if (ThemeCrossFade* fade = ThemeCrossFade::runningOver(&window))
            delete fade;
        PlatformAppearance::instance().clearOverrides();
        ThemeContext::instance().apply(Brightness::light);
    }

    QPoint inBlock() const { return block->geometry().center(); }

    QWidget window;
    Block* block = nullptr;
    QColor light;
};

TEST_F(CrossFade, TheWindowIsDrawnOnceInTheNewThemeAndNotAgainUntilTheFadeEnds)
{
    const int before = block->paints;
    int paintsAtApply = -1;
    QPointer<ThemeCrossFade> fade = ThemeCrossFade::run(&window, [&] {
        paintsAtApply = block->paints;
        ThemeContext::instance().apply(Brightness::dark);
    });
    ASSERT_FALSE(fade.isNull());
    const QColor dark = windowColour();
    ASSERT_NE(dark, light);
    // The old picture is the last frame, not the window drawn again.
    EXPECT_EQ(paintsAtApply, before);
    EXPECT_EQ(fade->picture().pixelColor(inBlock()), light);
    PaintCount frames(fade);
    // Its steps taken by hand, so that no frame is skipped on a busy machine.
    fade->animation()->pause();

    ASSERT_TRUE(waitUntil([&] { return !fade->nextPicture().isNull(); }));
    EXPECT_EQ(block->paints, before + 1);
    EXPECT_EQ(fade->nextPicture().pixelColor(inBlock()), dark);
    // Later frames blend the two pictures; nothing under the fade is drawn for them.
    for (const int at : {50, 100, 150}) {
        const int framesBefore = frames.paints;
        fade->animation()->setCurrentTime(at);
        ASSERT_TRUE(waitUntil([&] { return frames.paints > framesBefore; }));
    }
    EXPECT_EQ(block->paints, before + 1);
    fade->animation()->resume();

    // Once the fade is gone the window shows itself again, in the new theme.
    ASSERT_TRUE(waitUntil([&] { return fade.isNull(); }));
    ASSERT_TRUE(waitUntil([&] { return block->paints == before + 2; }));
    EXPECT_EQ(window.grab().toImage().pixelColor(inBlock()), dark);
}

// Memory for the two pictures made ahead (while a choice is saved) is what the fade copies into;
// without it, or for a window the fade would not run over, none is made or taken.
TEST_F(CrossFade, APreparedFadeCopiesItsPicturesIntoMemoryMadeAhead)
{
    const struct {
        const char* what;
        bool prepared;
        bool reducedMotion;
        int taken;
    } cases[] = {{"prepared", true, false, 2},
                 {"not prepared", false, false, 0},
                 {"prepared under reduced motion", true, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformAppearance::Overrides motion;
        motion.reducedMotion = c.reducedMotion;
        PlatformAppearance::instance().setOverrides(motion);
        const int before = ThemeCrossFade::picturesInPreparedMemory();
        if (c.prepared) {
            ThemeCrossFade::prepare(&window);
            QThreadPool::globalInstance()->waitForDone();
        }
        EXPECT_EQ(ThemeCrossFade::picturesInPreparedMemory(), before);
        QPointer<ThemeCrossFade> fade =
            ThemeCrossFade::run(&window, [] { ThemeContext::instance().apply(Brightness::dark); });
        if (!c.reducedMotion) {
            ASSERT_FALSE(fade.isNull());
            fade->animation()->pause();
            ASSERT_TRUE(waitUntil([&] { return !fade->nextPicture().isNull(); }));
            EXPECT_EQ(fade->picture().pixelColor(inBlock()), light);
            EXPECT_EQ(fade->nextPicture().pixelColor(inBlock()), windowColour());
            delete fade;
        }
        EXPECT_EQ(ThemeCrossFade::picturesInPreparedMemory(), before + c.taken);
        ThemeContext::instance().apply(Brightness::light);
        drainEvents();
    }
}

// The fade runs on the change's clock: a change that took long to apply is that far into its fade
// at the first frame, though never past half of it, so some fade is always seen.
TEST_F(CrossFade, TheTimeTheChangeTookToApplyCountsTowardsTheFade)
{
    const struct {
        int applyMs;
        int atLeastMs;
        int atMostMs;
    } cases[] = {
        {0, ThemeCrossFade::kFirstStepMs, ThemeCrossFade::kDurationMs / 2 + ThemeCrossFade::kFirstStepMs},
        {60, 60 + ThemeCrossFade::kFirstStepMs,
         ThemeCrossFade::kDurationMs / 2 + ThemeCrossFade::kFirstStepMs},
        {400, ThemeCrossFade::kDurationMs / 2 + ThemeCrossFade::kFirstStepMs,
         ThemeCrossFade::kDurationMs / 2 + ThemeCrossFade::kFirstStepMs}};
    Brightness next = Brightness::dark;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applyMs);
        QPointer<ThemeCrossFade> fade = ThemeCrossFade::run(&window, [&] {
            QTest::qSleep(c.applyMs);
            ThemeContext::instance().apply(next);
        });
        ASSERT_FALSE(fade.isNull());
        fade->animation()->pause();
        const int at = fade->animation()->currentTime();
        EXPECT_GE(at, c.atLeastMs);
        EXPECT_LE(at, c.atMostMs);
        // Even steps: the share of the old picture falls with the time.
        EXPECT_DOUBLE_EQ(fade->opacity(), 1.0 - double(at) / ThemeCrossFade::kDurationMs);
        delete fade;
        next = next == Brightness::dark ? Brightness::light : Brightness::dark;
    }
}

TEST_F(CrossFade, AChangeDuringAFadeReplacesItAndStartsFromWhatItShowed)
{
    QPointer<ThemeCrossFade> first =
        ThemeCrossFade::run(&window, [] { ThemeContext::instance().apply(Brightness::dark); });
    ASSERT_FALSE(first.isNull());
    const QColor dark = windowColour();
    // Held halfway, with its first frame drawn.
    first->animation()->pause();
    ASSERT_TRUE(waitUntil([&] { return !first->nextPicture().isNull(); }));
    first->animation()->setCurrentTime(ThemeCrossFade::kDurationMs / 2);
    ASSERT_GT(first->opacity(), 0.0);
    ASSERT_LT(first->opacity(), 1.0);

    ThemeCrossFade* second =
        ThemeCrossFade::run(&window, [] { ThemeContext::instance().apply(Brightness::light); });
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ThemeCrossFade::runningOver(&window), second);
    EXPECT_EQ(window.findChildren<ThemeCrossFade*>().size(), 1);
    // Neither theme's picture: the blend that was on screen.
    const QColor shown = second->picture().pixelColor(inBlock());
    EXPECT_TRUE(between(shown, light, dark)) << shown.name().toStdString();

    ASSERT_TRUE(waitUntil([&] { return ThemeCrossFade::runningOver(&window) == nullptr; }));
    EXPECT_EQ(window.findChildren<ThemeCrossFade*>().size(), 0);
    drainEvents();
    EXPECT_EQ(window.grab().toImage().pixelColor(inBlock()), light);
}

} // namespace
} // namespace velk::test
