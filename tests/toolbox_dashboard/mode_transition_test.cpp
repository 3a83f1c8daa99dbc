/*
 * Checks the short animation a column plays when the dashboard changes mode. frameAt() is tested
 * as a pure function from progress to opacity and shift. The other tests put a real column in a
 * host widget and read the effect from outside: the top margin carries the shift, and a veil
 * widget is visible while the animation runs. Reduced motion is switched through the shared
 * PlatformAppearance.
 */
#include "core/design/platform_appearance.h"
#include "features/toolbox/presentation/dashboard/mode_transition.h"
#include "support/test_support.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <ostream>

namespace velk::test {
namespace {

struct FrameCase {
    const char* name;
    double progress;
    double opacity;
    int shift;
};

// GoogleTest finds this by its name and signature, and prints the case's name instead of its raw
// bytes.
void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

class ModeTransitionFrameTest : public ::testing::TestWithParam<FrameCase> {};

// From 0.8 opacity and 8 pixels down to the column as it stands, the shift in whole pixels.
TEST_P(ModeTransitionFrameTest, OpacityAndShiftFollowTheProgress)
{
    const FrameCase& c = GetParam();
    const ModeTransition::Frame frame = ModeTransition::frameAt(c.progress);
    EXPECT_DOUBLE_EQ(frame.opacity, c.opacity);
    EXPECT_EQ(frame.shift, c.shift);
}

// Opacity is 0.8 + 0.2 * progress and the shift is 8 * (1 - progress), rounded. At 0.3 that gives
// 0.86 and 5.6, so 6 pixels.
INSTANTIATE_TEST_SUITE_P(Progress, ModeTransitionFrameTest,
                         ::testing::Values(FrameCase{"start", 0.0, 0.8, 8},
                                           FrameCase{"half way", 0.5, 0.9, 4},
                                           FrameCase{"rounded shift", 0.3, 0.86, 6},
                                           FrameCase{"end", 1.0, 1.0, 0}));

class ModeTransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host owns the column, and the column its layout. A transition is a local of the test
        // body, so it is gone before either of them.
        column = new DashboardContentColumn(&host);
        columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        host.resize(400, 300);
        column->resize(400, 300);
    }
    // The overrides sit in a shared instance and would otherwise reach the tests that run later.
    void TearDown() override { PlatformAppearance::instance().setOverrides({}); }

    void setReducedMotion(bool reduced)
    {
        PlatformAppearance::Overrides overrides;
        overrides.reducedMotion = reduced;
        PlatformAppearance::instance().setOverrides(overrides);
    }

    QWidget* veil() const { return column->findChild<QWidget*>(QStringLiteral("toolbox.dashboard.veil")); }

    QWidget host;
    DashboardContentColumn* column = nullptr;
    QVBoxLayout* columnLayout = nullptr;
};

TEST_F(ModeTransitionTest, OnlyANewModeCountsAsAChange)
{
    // Asking changesTo() also records the mode it was asked about, so the same question gives true
    // once and then false. setShownMode() records a mode without any question.
    ModeTransition transition(column, columnLayout, DashboardProfile::general, nullptr);
    EXPECT_FALSE(transition.changesTo(DashboardProfile::general));
    EXPECT_TRUE(transition.changesTo(DashboardProfile::study));
    EXPECT_FALSE(transition.changesTo(DashboardProfile::study)) << "the new mode is the one shown now";
    transition.setShownMode(DashboardProfile::home);
    EXPECT_FALSE(transition.changesTo(DashboardProfile::home));
}

TEST_F(ModeTransitionTest, StartsShiftedAndVeiledThenSettlesUnlessMotionIsReduced)
{
    setReducedMotion(false);
    // isVisible() is true only when the ancestors are shown too, so the veil check needs a shown
    // host.
    host.show();
    ModeTransition transition(column, columnLayout, DashboardProfile::general, nullptr);
    transition.start();
    ASSERT_TRUE(transition.running());
    EXPECT_EQ(columnLayout->contentsMargins().top(), 8);
    ASSERT_NE(veil(), nullptr);
    EXPECT_TRUE(veil()->isVisible());
    // A second change starts over rather than running two at once.
    QPointer<QVariantAnimation> first = transition.findChild<QVariantAnimation*>();
    ASSERT_NE(first, nullptr);
    transition.start();
    // The replaced animation may already be deleted, which clears the QPointer, or it may still
    // exist but be stopped.
    EXPECT_TRUE(!first || first->state() == QAbstractAnimation::Stopped);
    QVariantAnimation* animation = nullptr;
    for (QVariantAnimation* a : transition.findChildren<QVariantAnimation*>()) {
        if (a->state() == QAbstractAnimation::Running)
            animation = a;
    }
    ASSERT_NE(animation, nullptr);
    // Jumping to the end finishes the animation without waiting for its real duration.
    animation->setCurrentTime(animation->duration());
    ASSERT_TRUE(waitUntil([&] { return !transition.running(); }));
    EXPECT_EQ(columnLayout->contentsMargins().top(), 0);
    EXPECT_FALSE(veil()->isVisible());

    // The setting changes after the transition was built, and the next start() must already follow
    // it.
    setReducedMotion(true);
    transition.start();
    EXPECT_FALSE(transition.running());
    EXPECT_EQ(columnLayout->contentsMargins().top(), 0);
    EXPECT_FALSE(veil()->isVisible());
}

} // namespace
} // namespace velk::test
