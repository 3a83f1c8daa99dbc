#include "core/app_services/page_navigator.h"
#include "support/test_support.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velk {
namespace {

using test::drainEvents;

// The hook an editor uses to refuse pops it did not start.
class PageCloseGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigator = std::make_unique<PageNavigator>();
        navigator->setRootPage(new QWidget);
        below = new QWidget;
        guarded = new QWidget;
        navigator->push(QStringLiteral("/below"), below, [this](const QVariant&) { ++belowPopped; });
        navigator->push(QStringLiteral("/guarded"), guarded, [this](const QVariant&) { ++guardedPopped; });
        navigator->setCloseGuard(guarded, [this] {
            ++asked;
            return allow;
        });
    }

    std::unique_ptr<PageNavigator> navigator;
    QWidget* below = nullptr;
    QWidget* guarded = nullptr;
    bool allow = false;
    int asked = 0;
    int guardedPopped = 0;
    int belowPopped = 0;
};

TEST_F(PageCloseGuardTest, ARefusingGuardKeepsThePageOnPopAndPopToRoot)
{
    EXPECT_FALSE(navigator->pop());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(navigator->isOnTop(guarded));

    navigator->popToRoot();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(navigator->isOnTop(guarded));
    EXPECT_EQ(guardedPopped, 0);
    EXPECT_EQ(belowPopped, 0);
}

TEST_F(PageCloseGuardTest, AnAgreeingOrClearedGuardLetsPopsThrough)
{
    allow = true;
    QPointer<QWidget> page = guarded;
    EXPECT_TRUE(navigator->pop(QStringLiteral("done")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(guardedPopped, 1);
    EXPECT_TRUE(navigator->isOnTop(below));
    drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());

    // A page that clears its guard closes with popToRoot like any other.
    auto* second = new QWidget;
    navigator->push(QStringLiteral("/second"), second);
    navigator->setCloseGuard(second, [] { return false; });
    navigator->setCloseGuard(second, {});
    navigator->popToRoot();
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(belowPopped, 1);
}

TEST_F(PageCloseGuardTest, OnlyTheGuardedPageIsHeld)
{
    allow = true;
    ASSERT_TRUE(navigator->pop());
    // The page below had no guard: it goes without asking again.
    EXPECT_TRUE(navigator->pop());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(navigator->depth(), 0);
}

TEST_F(PageCloseGuardTest, AltLeftLeavesAPageAsItsBackArrowDoes)
{
    navigator->resize(400, 300);
    navigator->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.get()));
    navigator->activateWindow();
    guarded->setFocus();
    // The guard is asked and refuses.
    QTest::keyClick(guarded, Qt::Key_Left, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(navigator->isOnTop(guarded));
    allow = true;
    QTest::keyClick(guarded, Qt::Key_Left, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(guardedPopped, 1);
    EXPECT_TRUE(navigator->isOnTop(below));
    // The keyboard is on the uncovered page, so the back keys go on working.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(below == QApplication::focusWidget() || below->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(belowPopped, 1);
    EXPECT_EQ(navigator->depth(), 0);
    // At the root there is nothing to leave.
    QTest::keyClick(navigator.get(), Qt::Key_Left, Qt::AltModifier);
    drainEvents();
    EXPECT_EQ(navigator->depth(), 0);
}

} // namespace
} // namespace velk
