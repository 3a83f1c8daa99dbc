/*
 * Drives a divider by keyboard, accessibility actions and mouse, and compares the changes it
 * reports through its callback. A positive change means that the pane it serves grows, whichever
 * side the pane is on and whichever way the language reads. Every case builds a fresh rig, so its
 * list of changes starts empty and holds only what that case caused.
 */
#include "features/assistant/presentation/workspace_divider.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velk {
namespace {

// The window is the divider's parent and deletes it, so the pointer here is not owned. The
// callback only records each change and resizes nothing.
struct DividerRig {
    DividerRig(Qt::Orientation axis, bool reversed, Qt::LayoutDirection direction)
    {
        // Set on the window before the divider is made; the child takes its direction from its
        // parent.
        window.setLayoutDirection(direction);
        divider = new WorkspaceDivider(
            axis, QStringLiteral("Resize"), [this](double d) { changes.append(d); }, reversed, &window);
        window.resize(200, 200);
        window.show();
        window.activateWindow();
        // A widget gains keyboard focus only in an active window, so setFocus() waits for this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        divider->setFocus();
    }
    QWidget window;
    WorkspaceDivider* divider = nullptr;
    QList<double> changes;
};

TEST(WorkspaceDividerTest, ArrowKeysFollowAxisDirectionAndReversal)
{
    // History divider: not reversed; analysis divider: reversed (its pane sits at the end).
    const struct {
        const char* what;
        Qt::Orientation axis;
        bool reversed;
        Qt::LayoutDirection direction;
        int key;
        // One key press moves by 8. Reversal flips the sign, and so does a right-to-left layout on
        // the horizontal axis: a right arrow with both goes from 8 to -8 and back to 8. On the
        // vertical axis the layout direction changes nothing.
        double expected;
    } cases[] = {
        {"history, right arrow", Qt::Horizontal, false, Qt::LeftToRight, Qt::Key_Right, 8},
        {"history, left arrow", Qt::Horizontal, false, Qt::LeftToRight, Qt::Key_Left, -8},
        {"history in a right-to-left language, left arrow", Qt::Horizontal, false, Qt::RightToLeft,
         Qt::Key_Left, 8},
        {"analysis, left arrow", Qt::Horizontal, true, Qt::LeftToRight, Qt::Key_Left, 8},
        {"analysis in a right-to-left language, right arrow", Qt::Horizontal, true, Qt::RightToLeft,
         Qt::Key_Right, 8},
        {"composer handle, up arrow", Qt::Vertical, true, Qt::LeftToRight, Qt::Key_Up, 8},
        {"composer handle in a right-to-left language, up arrow", Qt::Vertical, true, Qt::RightToLeft,
         Qt::Key_Up, 8},
    };
    for (const auto& c : cases) {
        DividerRig rig(c.axis, c.reversed, c.direction);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // sendEvent() delivers before it returns, so the event can be asked at once whether it was
        // accepted.
        QCoreApplication::sendEvent(rig.divider, &press);
        EXPECT_TRUE(press.isAccepted()) << c.what;
        EXPECT_EQ(rig.changes, QList<double>{c.expected}) << c.what;
    }
}

TEST(WorkspaceDividerTest, OtherKeysAndReleasesPassOn)
{
    DividerRig rig(Qt::Horizontal, false, Qt::LeftToRight);
    // The up arrow is here because it lies across the axis of a horizontal divider.
    for (const int key : {int(Qt::Key_Up), int(Qt::Key_A), int(Qt::Key_Tab)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.divider, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.divider, &release);
    EXPECT_FALSE(release.isAccepted());
    // A held arrow repeats.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(rig.divider, &repeat);
    // A single entry also proves that the three other keys and the release reported nothing.
    EXPECT_EQ(rig.changes, QList<double>{8});
}

TEST(WorkspaceDividerTest, AccessibleSliderActionsGrowThePaneInEitherDirection)
{
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const bool reversed : {false, true}) {
            DividerRig rig(Qt::Horizontal, reversed, direction);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(rig.divider);
            ASSERT_TRUE(accessible);
            EXPECT_EQ(accessible->role(), QAccessible::Slider);
            EXPECT_EQ(accessible->text(QAccessible::Name), "Resize");
            QAccessibleActionInterface* actions = accessible->actionInterface();
            ASSERT_TRUE(actions);
            actions->doAction(QAccessibleActionInterface::increaseAction());
            actions->doAction(QAccessibleActionInterface::decreaseAction());
            // Unlike the arrow keys, these actions name the outcome, so the signs stay the same in
            // all four combinations.
            EXPECT_EQ(rig.changes, (QList<double>{8, -8})) << direction << reversed;
        }
    }
}

TEST(WorkspaceDividerTest, DraggingReportsMovementAndFocuses)
{
    DividerRig rig(Qt::Horizontal, false, Qt::LeftToRight);
    // The rig has already focused the divider; moving focus away makes the check below depend on
    // the press.
    rig.window.setFocus();
    rig.divider->resize(16, 100);
    QTest::mousePress(rig.divider, Qt::LeftButton, {}, QPoint(8, 50));
    EXPECT_TRUE(rig.divider->focused());
    QTest::mouseMove(rig.divider, QPoint(20, 50));
    QTest::mouseRelease(rig.divider, Qt::LeftButton, {}, QPoint(20, 50));
    double total = 0;
    for (const double change : rig.changes)
        total += change;
    // The pointer goes from x = 8 to x = 20. Only the sum of 12 is fixed, so the movement may
    // arrive in one report or several.
    EXPECT_EQ(total, 12);
}

} // namespace
} // namespace velk
