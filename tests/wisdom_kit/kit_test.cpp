/*
 * Tests the building blocks of the wisdom screens: opening a source link, the activity and reveal
 * animations, the card and the collapsible basis. The link tests start the call as a task, let the
 * event loop run, and then look for the address dialog among the visible windows while the task is
 * still pending. The animation tests first fix the reduced-motion setting, which is shared by the
 * whole process, then build the widget and compare its state before, during and after the run.
 */
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/dialog_scrim.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_source.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "kit_gate.h"
#include "support/fake_url_launcher.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::FakeUrlLauncher;
using test::HeldUrlLauncher;

// The source dialogs shown, inside whichever window they were opened over.
QList<QDialog*> sourceDialogs()
{
    // findChildren() looks only at descendants, which suits a dialog embedded in the window it was
    // opened over. Hidden dialogs are skipped, so a closed one counts as gone even if its object
    // has not been deleted yet.
    QList<QDialog*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QDialog* d : w->findChildren<QDialog*>(QString::fromLatin1(wisdomKitNames::sourceDialog)))
            if (d->isVisible())
                found.append(d);
    return found;
}

// Sets the reduced-motion override for one test. The destructor undoes it even when a failed
// ASSERT returns early, so the setting can't leak into the next test. Declare it before the
// widgets, so that they are destroyed while it still holds. Clearing drops all overrides, so
// scopes must not be nested.
class MotionScope {
public:
    explicit MotionScope(bool reduced)
    {
        PlatformAppearance::Overrides o;
        o.reducedMotion = reduced;
        PlatformAppearance::instance().setOverrides(o);
    }
    ~MotionScope() { PlatformAppearance::instance().clearOverrides(); }
};

// Accept has to finish the task without a dialog; refuse and raise both have to fall back to the
// dialog and keep the task pending until it is closed.
TEST(OpenWisdomSource, ShowsTheExactAddressOnlyWhenTheLauncherFails)
{
    // An address with characters a careless conversion would decode or re-encode.
    const QUrl address(QStringLiteral("https://example.org/zhouyi/%E4%B9%BE?a=1&b=%20x#line-2"));
    struct Case {
        FakeUrlLauncher::Answer answer;
        bool dialog;
    };
    for (const Case& c :
         {Case{FakeUrlLauncher::Answer::accept, false}, Case{FakeUrlLauncher::Answer::refuse, true},
          Case{FakeUrlLauncher::Answer::raise, true}}) {
        // A new screen for each case, so that no dialog of the case before can be found in it.
        QWidget screen;
        screen.show();
        auto launcher = std::make_shared<FakeUrlLauncher>();
        launcher->answer = c.answer;
        auto outcome = test::startTask(openWisdomSource(&screen, address, launcher));
        test::drainEvents();
        ASSERT_EQ(launcher->opened, QList<QUrl>{address});
        const QList<QDialog*> dialogs = sourceDialogs();
        ASSERT_EQ(dialogs.size(), c.dialog ? 1 : 0) << int(c.answer);
        if (!c.dialog) {
            EXPECT_TRUE(outcome->done);
            continue;
        }
        auto* text =
            dialogs.first()->findChild<QTextEdit*>(QString::fromLatin1(wisdomKitNames::sourceAddress));
        ASSERT_NE(text, nullptr);
        // The escapes must survive: %E4%B9%BE has to stay as it is and not become the character it
        // encodes.
        EXPECT_EQ(text->toPlainText(), address.toString(QUrl::FullyEncoded));
        EXPECT_TRUE(text->isReadOnly());
        // An address reads left to right even where the interface runs the other way.
        EXPECT_EQ(text->layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(dialogs.first()->windowTitle(), QStringLiteral("Source address"));
        // The call lasts as long as the dialog.
        EXPECT_FALSE(outcome->done);
        auto* close =
            dialogs.first()->findChild<QPushButton*>(QString::fromLatin1(wisdomKitNames::sourceClose));
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
        // This covers the raise case too: the launcher's exception has to end in the dialog and
        // not come out of the call.
        EXPECT_FALSE(outcome->error);
        EXPECT_TRUE(sourceDialogs().isEmpty());
    }
}

// The address shows on a dimmed layer inside the window, not in a window of its own, with the
// keyboard on Close; Escape closes it and the keyboard goes back to the link that opened it.
TEST(OpenWisdomSource, OpensInsideTheWindowAndEscapeHandsTheKeyboardBack)
{
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    auto* link = new QPushButton(QStringLiteral("Source"), &screen);
    column->addWidget(link);
    // A second place for the focus, so that finding it on the link at the end shows a real
    // hand-back.
    column->addWidget(new QPushButton(QStringLiteral("Other"), &screen));
    screen.resize(640, 480);
    screen.show();
    screen.activateWindow();
    // The focus widget is tied to the active window, so the focus checks mean nothing until
    // activation has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    link->setFocus(Qt::TabFocusReason);
    auto launcher = std::make_shared<FakeUrlLauncher>();
    launcher->answer = FakeUrlLauncher::Answer::refuse;
    auto outcome =
        test::startTask(openWisdomSource(link, QUrl(QStringLiteral("https://example.org/a")), launcher));
    test::drainEvents();
    const QList<QDialog*> dialogs = sourceDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    QDialog* dialog = dialogs.first();
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), &screen);
    auto* scrim = qobject_cast<DialogScrim*>(dialog->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_EQ(scrim->geometry(), screen.rect());
    // The dialog's geometry is relative to the scrim. It can be compared with the window's
    // rectangle because the scrim was just found to start at the window's origin and fill it.
    EXPECT_TRUE(screen.rect().contains(dialog->geometry()));
    EXPECT_EQ(QApplication::focusWidget(),
              dialog->findChild<QPushButton*>(QString::fromLatin1(wisdomKitNames::sourceClose)));

    // Sent to the focused Close button, as a real key press would be, so Escape has to work from
    // there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(sourceDialogs().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), link);
}

// The launcher answers only after the screen is gone, and it answers false, which would bring up
// the dialog on an open screen. The screen is hidden in one round and deleted in the other, where
// the call must also get by without the widget it was given.
TEST(OpenWisdomSource, NoDialogForAScreenClosedWhileTheLauncherWorked)
{
    const QUrl address(QStringLiteral("https://example.org/source"));
    for (const bool destroy : {false, true}) {
        // On the heap because one round deletes it halfway; the other round frees it at the end of
        // the loop body.
        auto* screen = new QWidget;
        screen->show();
        auto launcher = std::make_shared<HeldUrlLauncher>();
        auto outcome = test::startTask(openWisdomSource(screen, address, launcher));
        test::drainEvents();
        EXPECT_FALSE(outcome->done);
        if (destroy)
            delete screen;
        else
            screen->hide();
        launcher->answer(false);
        ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
        EXPECT_FALSE(outcome->error);
        EXPECT_TRUE(sourceDialogs().isEmpty()) << destroy;
        if (!destroy)
            delete screen;
    }
}

TEST(WisdomActivity, ReducedMotionStandsStillWithoutABar)
{
    MotionScope motion(true);
    int cancels = 0;
    WisdomActivity activity(AppIcon::send, QStringLiteral("Drawing your sign…"), [&] { ++cancels; });
    activity.resize(360, 240);
    activity.show();
    test::drainEvents();
    EXPECT_EQ(activity.progressBar(), nullptr);
    // The accessor alone could return null with a bar still in the widget tree, so the children
    // are searched as well.
    EXPECT_EQ(activity.findChild<QProgressBar*>(), nullptr);
    EXPECT_DOUBLE_EQ(activity.progress(), 1.0);
    EXPECT_FALSE(activity.isAnimating());
    EXPECT_EQ(activity.messageLabel()->text(), QStringLiteral("Drawing your sign…"));
    // Plain text keeps markup in a message from being interpreted.
    EXPECT_EQ(activity.messageLabel()->textFormat(), Qt::PlainText);
    QTest::mouseClick(activity.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
}

TEST(WisdomActivity, AnimatesOnceWithABarThatFollowsTheIcon)
{
    MotionScope motion(false);
    WisdomActivity activity(AppIcon::send, QStringLiteral("Preparing"), {});
    ASSERT_NE(activity.progressBar(), nullptr);
    EXPECT_EQ(activity.progressBar()->value(), 0);
    activity.show();
    // Checked with no event processing after show(), so the animation has to start within show()
    // itself.
    EXPECT_TRUE(activity.isAnimating());
    ASSERT_TRUE(test::waitUntil([&] { return !activity.isAnimating(); }));
    EXPECT_DOUBLE_EQ(activity.progress(), 1.0);
    EXPECT_EQ(activity.progressBar()->value(), activity.progressBar()->maximum());
    // Showing it again does not replay it.
    activity.hide();
    activity.show();
    EXPECT_FALSE(activity.isAnimating());
    // A cancel without a callback is harmless.
    QTest::mouseClick(activity.cancelButton(), Qt::LeftButton);
}

// Only the end poses are fixed: the icon grows from 0.8 to full size and turns from -0.35 to 0.
// The easing between them can change without touching this test.
TEST(WisdomActivity, IconPoseAtTheEnds)
{
    EXPECT_DOUBLE_EQ(WisdomActivity::iconScale(0), 0.8);
    EXPECT_DOUBLE_EQ(WisdomActivity::iconScale(1), 1.0);
    EXPECT_DOUBLE_EQ(WisdomActivity::iconRotation(0), -0.35);
    EXPECT_DOUBLE_EQ(WisdomActivity::iconRotation(1), 0.0);
}

TEST(WisdomResultReveal, ReducedMotionShowsTheChildAtOnceInPlace)
{
    MotionScope motion(true);
    auto* child = new QLabel(QStringLiteral("result"));
    WisdomResultReveal reveal(child);
    reveal.resize(200, 60);
    reveal.show();
    test::drainEvents();
    EXPECT_FALSE(reveal.isAnimating());
    EXPECT_DOUBLE_EQ(reveal.progress(), 1.0);
    // No opacity effect may be installed here, not even one at full opacity.
    EXPECT_EQ(child->graphicsEffect(), nullptr);
    EXPECT_EQ(child->y(), 0);
    EXPECT_TRUE(child->isVisible());
}

TEST(WisdomResultReveal, FadesAndRisesOnceWhenFirstShown)
{
    MotionScope motion(false);
    auto* child = new QLabel(QStringLiteral("result"));
    WisdomResultReveal reveal(child);
    reveal.resize(200, 60);
    // Nothing moves before it is shown.
    EXPECT_FALSE(reveal.isAnimating());
    // Before the first show the child is kept unseen by an opacity effect at 0, not by hiding it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    reveal.show();
    EXPECT_TRUE(reveal.isAnimating());
    ASSERT_TRUE(test::waitUntil([&] { return !reveal.isAnimating(); }));
    EXPECT_DOUBLE_EQ(reveal.progress(), 1.0);
    // The effect has to be removed at the end, not just left at opacity 1.
    EXPECT_EQ(child->graphicsEffect(), nullptr);
    EXPECT_EQ(child->y(), 0);
    // The offset goes from 8 to 0, which agrees with the final y() of 0 above.
    EXPECT_DOUBLE_EQ(WisdomResultReveal::offsetAt(0), 8.0);
    EXPECT_DOUBLE_EQ(WisdomResultReveal::offsetAt(1), 0.0);
}

TEST(WisdomCard, HeadingWatermarkAndChildrenInOrder)
{
    auto* first = new QLabel(QStringLiteral("one"));
    auto* second = new QLabel(QStringLiteral("two"));
    WisdomCard card(QStringLiteral("Your question"), WisdomWatermarkKind::iching, {first, second});
    ASSERT_NE(card.heading(), nullptr);
    EXPECT_EQ(card.heading()->text(), QStringLiteral("Your question"));
    EXPECT_EQ(card.heading()->level(), 2);
    ASSERT_NE(card.watermark(), nullptr);
    EXPECT_EQ(card.watermark()->kind(), WisdomWatermarkKind::iching);
    QVBoxLayout* column = card.column();
    // The heading takes the first slot, so two children make three items.
    ASSERT_EQ(column->count(), 3);
    EXPECT_EQ(column->itemAt(0)->widget(), card.heading());
    EXPECT_EQ(column->itemAt(1)->widget(), first);
    EXPECT_EQ(column->itemAt(2)->widget(), second);
    // With a watermark the content sits inside the watermark widget, yet column() still has to
    // reach it.
    EXPECT_TRUE(card.watermark()->isAncestorOf(first));

    // Without a title and kind, neither heading nor watermark is created, and the column is there
    // but empty.
    WisdomCard plain;
    EXPECT_EQ(plain.heading(), nullptr);
    EXPECT_EQ(plain.watermark(), nullptr);
    EXPECT_EQ(plain.column()->count(), 0);
}

TEST(WisdomBasis, ClosedAtFirstAndOpensOnItsTitle)
{
    auto* line = new QLabel(QStringLiteral("FNV-1a"));
    WisdomBasis basis({line});
    basis.resize(320, 200);
    basis.show();
    test::drainEvents();
    EXPECT_FALSE(basis.isOpen());
    // isVisible() is false for anything in a window that is not shown, so the basis is shown
    // first; only then does this prove that the section is closed.
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(basis.section()->title(), QStringLiteral("How this result was produced"));
    QTest::mouseClick(basis.section()->header(), Qt::LeftButton);
    EXPECT_TRUE(basis.isOpen());
    EXPECT_TRUE(line->isVisible());
}

} // namespace
} // namespace velk
