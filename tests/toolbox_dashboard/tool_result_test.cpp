/*
 * Drives the bar under a tool's result the way a user does, with clicks and keys, and reads the
 * outcome from the window's message, the clipboard and the controller's record. bar() puts a new
 * ToolResult into the navigator, and chooseAppendNote() goes through its menu to the note review
 * dialog. Saves finish asynchronously, so the tests wait for a message or a stored value before
 * they compare. Failed saves are produced by telling the preferences to refuse writes. The
 * remaining tests cover neighbouring parts: sharing, the confirmation, the favourite button and
 * the scaling of readouts.
 */
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/tool_feedback.h"
#include "dashboard_fixture.h"

#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/shared/favorite_tool_button.h"
#include "features/toolbox/presentation/shared/tool_readout.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/toolbox/presentation/shared/tool_sharing.h"
#include "support/contrast.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velk::test {
namespace {

// The bar in the window, over a loaded controller.
class ToolResultTest : public DashboardTest {
protected:
    // Shows a new bar for `text` as the root page and makes `result` point to it. Tests that call
    // this in a loop must use `result` afresh after each call.
    ToolResult& bar(const QString& text, ToolResult::UseInAssistant assistant = {})
    {
        // Only the first call creates and loads the controller. Later calls keep it, so the notes
        // and results saved before are still there.
        if (!controller) {
            createController();
            finishTask(controller->load());
        }
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        result = new ToolResult(text, DashboardTool::calculator, controller.get(), std::move(assistant));
        layout->addWidget(result);
        layout->addStretch(1);
        navigator->setRootPage(holder);
        root->show();
        drainEvents();
        return *result;
    }

    // Chooses the menu's "Add to Quick note" entry.
    void chooseAppendNote()
    {
        // A failed ASSERT in this helper ends only the helper, not the test, so callers check for
        // the dialog themselves.
        QTest::mouseClick(result->menuButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return result->openMenu() != nullptr; }));
        const QList<QAction*> actions = result->openMenu()->actions();
        ASSERT_FALSE(actions.isEmpty());
        // The note entry comes first in menuEntries(), ahead of the assistant, which is why the
        // first action is the right one.
        actions.first()->trigger();
        result->openMenu()->close();
        drainEvents();
    }

    QDialog* appendDialog() const { return dialog<QDialog>(QStringLiteral("toolbox.appendNote")); }

    ToolResult* result = nullptr;
};

// The stored note and the result are joined by an empty line. A stored note that is empty or only
// blanks is dropped, so "  " and "b" give "b" and not "  \n\nb".
TEST_F(ToolResultTest, AddToQuickNoteProposesTheJoinedNote)
{
    struct Case {
        QString note;
        QString proposed;
    };
    const Case cases[] = {{QStringLiteral("a"), QStringLiteral("a\n\nb")},
                          {QStringLiteral("  "), QStringLiteral("b")},
                          {QString(), QStringLiteral("b")}};
    for (const Case& c : cases) {
        bar(QStringLiteral("b"));
        // The note is saved after bar(), because on the first pass bar() is what creates the
        // controller.
        ASSERT_TRUE(finishTask(controller->record().saveNote(c.note)));
        chooseAppendNote();
        QDialog* d = appendDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("toolbox.appendNote.preview"))->text(), c.proposed);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("toolbox.appendNote.save")),
                          Qt::LeftButton);
        // The click only starts the save; the record and the message follow later.
        EXPECT_TRUE(waitUntil([&] { return controller->record().note() == c.proposed; }));
        EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Note saved"); }));
    }
}

// The review shows on a dimmed layer inside the window, not in a window of its own; Escape closes
// it, saves nothing and the keyboard goes back to the result's menu button.
TEST_F(ToolResultTest, TheNoteReviewOpensInsideTheWindowAndEscapeHandsTheKeyboardBack)
{
    bar(QStringLiteral("b"));
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("a"))));
    // Keyboard focus can be checked reliably only in the active window.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    chooseAppendNote();
    // The dialog is deleted after it closes. The QPointer turns null then, which is what the wait
    // below looks for.
    QPointer<QDialog> d = appendDialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isWindow());
    EXPECT_EQ(d->window(), root.get());
    auto* scrim = qobject_cast<DialogScrim*>(d->parentWidget());
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(root->rect().contains(d->geometry()));
    // The window's keyboard, which it has again once the menu's popup is gone.
    ASSERT_TRUE(d->isAncestorOf(root->focusWidget()));

    // The key goes to the focused widget inside the dialog, as a real key press would, and must
    // reach the dialog from there.
    QTest::keyClick(root->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !d; }));
    EXPECT_EQ(root->focusWidget(), result->menuButton());
    EXPECT_EQ(controller->record().note(), QStringLiteral("a"));
}

// The proposed note shows whole where the dialog has room for it, in a wide window and a narrow
// one: measured by the size hint the dialog had when it opened, a note of a dozen lines scrolled in
// a dialog with room to spare. A note taller than the dialog's most still scrolls, at that most.
TEST_F(ToolResultTest, TheNoteReviewShowsTheWholeNoteWhereItFits)
{
    // 30 times 23 characters less the trimmed last blank make 689, enough to wrap over many lines,
    // and over more of them at width 400 than at 1280.
    const QString note = QStringLiteral("Budget line with words ").repeated(30).trimmed();
    for (const int width : {1280, 400}) {
        bar(note);
        root->resize(width, 720);
        drainEvents();
        chooseAppendNote();
        QDialog* d = appendDialog();
        ASSERT_NE(d, nullptr);
        drainEvents();
        auto* scroll = d->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // The height the wrapped text needs at the width it really has. This decides whether the
        // note must fit or must scroll, so the test does not depend on the font.
        const int whole = scroll->widget()->heightForWidth(scroll->viewport()->width());
        if (whole <= scroll->maximumHeight()) {
            EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height()) << width;
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << width;
        } else {
            EXPECT_EQ(scroll->height(), scroll->maximumHeight()) << width;
        }
        // Closed before the next pass replaces the page under it.
        d->reject();
        drainEvents();
    }
}

// The limit applies to the joined text, line feeds included, and 20000 itself is still allowed.
// Beyond it a message takes the place of the dialog.
TEST_F(ToolResultTest, ANoteOver20000CharactersIsRefusedBeforeTheDialog)
{
    bar(QString(19997, QLatin1Char('x')));
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("ab"))));
    chooseAppendNote(); // "ab" + 2 line feeds + 19997 = 20001
    EXPECT_EQ(appendDialog(), nullptr);
    EXPECT_EQ(message(), QStringLiteral("Shorten the text and try again."));

    // One character less in the stored note: 1 + 2 + 19997 = 20000.
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("a"))));
    chooseAppendNote(); // exactly 20000
    ASSERT_NE(appendDialog(), nullptr);
    appendDialog()->reject();
    drainEvents();
    EXPECT_EQ(controller->record().note(), QStringLiteral("a")) << "Cancel saves nothing";
}

// The dialog was opened over the note "a". When the stored note changes before Save is clicked,
// the save must fail with a message, since writing "a\n\nb" would wipe out "other".
TEST_F(ToolResultTest, ANoteSavedElsewhereMeanwhileIsKept)
{
    bar(QStringLiteral("b"));
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("a"))));
    chooseAppendNote();
    QDialog* d = appendDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(finishTask(controller->record().saveNote(QStringLiteral("other"))));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("toolbox.appendNote.save")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
    EXPECT_EQ(controller->record().note(), QStringLiteral("other"));
}

// Copying reports at once, so its message is read without a wait. Saving blocks its button until
// the outcome is known and frees it after success and after failure alike, so the user can try
// again.
TEST_F(ToolResultTest, CopyAndSaveReportTheirOutcome)
{
    bar(QStringLiteral("42"));
    QTest::mouseClick(result->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
    EXPECT_EQ(message(), QStringLiteral("Copied"));

    QTest::mouseClick(result->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(result->saveButton()->isEnabled()) << "one save at a time";
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Saved to records"); }));
    EXPECT_TRUE(result->saveButton()->isEnabled());
    ASSERT_EQ(controller->record().library().results.size(), 1);

    preferences->setWritesFail(true);
    QTest::mouseClick(result->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
    EXPECT_TRUE(result->saveButton()->isEnabled());
}

// The menu is put together from what is available: a note entry while the notes tool is there, an
// assistant entry when a callback was given, and nothing for sharing without a share service.
TEST_F(ToolResultTest, MenuEntriesFollowNotesAssistantAndSharing)
{
    QString handed;
    bar(QStringLiteral("  "), [&](const QString& text) { handed = text; });
    ASSERT_FALSE(supportsToolSharing()) << "no share service on this platform";
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(result->menuEntries(),
              (QList<ToolResult::Action>{ToolResult::Action::note, ToolResult::Action::assistant}));

    // Without the assistant and with notes removed the menu has nothing and does not open.
    clock->advance(40LL * 24 * 3600 * 1000000);
    ASSERT_TRUE(finishTask(controller->record().reviewTool(DashboardTool::notes, true)));
    // No assistant callback is passed here, so neither of the two entries above is left.
    ToolResult plain(QStringLiteral("  "), DashboardTool::text, controller.get());
    EXPECT_TRUE(plain.menuEntries().isEmpty());
    QTest::mouseClick(plain.menuButton(), Qt::LeftButton);
    EXPECT_EQ(plain.openMenu(), nullptr);
}

// A share service whose every attempt fails.
class FailingShare : public ToolShareService {
public:
    QCoro::Task<> share(std::optional<QString>, std::optional<QRect>, std::optional<QString>) override
    {
        // The co_return below is never reached, but it makes this function a coroutine. The
        // exception is therefore kept in the task and raised where the task is awaited, not at the
        // call.
        throw ShareFailure("refused");
        co_return;
    }
};

TEST_F(ToolResultTest, ASharingPlatformThatFailsSaysSo)
{
    bar(QStringLiteral("x"));
    finishTask(shareToolContent(result, QStringLiteral("x")));
    EXPECT_TRUE(message().isEmpty()) << "without a share service nothing happens";
    setToolShareService(std::make_shared<FailingShare>());
    EXPECT_TRUE(supportsToolSharing());
    finishTask(shareToolContent(result, QStringLiteral("x")));
    // The service is global. It is taken away before the last check, so it is gone even if that
    // check fails; the menu test relies on there being none.
    setToolShareService(nullptr);
    EXPECT_EQ(message(), QStringLiteral("Sharing is unavailable. You can copy the result."));
}

// Escape must give false and the confirm button true. Either way the awaiting coroutine has to go
// on, so `answer` must hold a value in both passes.
TEST_F(ToolResultTest, ConfirmAnswersTrueOnlyForTheConfirmButton)
{
    bar(QStringLiteral("x"));
    for (const bool confirm : {false, true}) {
        std::optional<bool> answer;
        // The lambda has a name so that its closure outlives the wait: the suspended coroutine
        // reaches `answer` through it after asking() has returned.
        auto asking = [&]() -> QCoro::Task<> {
            auto confirmToolChangeTask =
                confirmToolChange(result, QStringLiteral("Delete?"), QStringLiteral("Delete"));
            answer = co_await confirmToolChangeTask;
        };
        // Runs up to the open dialog and then returns here. The result arrives later through
        // `answer`.
        asking();
        QDialog* d = nullptr;
        // The predicate also stores the dialog in `d`, so the one that ended the wait is the one
        // used below.
        ASSERT_TRUE(
            waitUntil([&] { return (d = dialog<QDialog>(QStringLiteral("toolbox.confirm"))) != nullptr; }));
        if (confirm)
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.accept")),
                              Qt::LeftButton);
        else
            QTest::keyClick(d, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, confirm);
    }
}

// Before loading, the button is disabled. Afterwards a click selects it and its accessible name
// offers the opposite action; a refused write ends in the failure message.
TEST_F(ToolResultTest, FavouriteButtonWaitsForLoadingAndReportsAFailedSave)
{
    createController();
    FavoriteToolButton button(DashboardTool::dice, controller.get());
    EXPECT_FALSE(button.isEnabled());
    finishTask(controller->load());
    drainEvents();
    EXPECT_TRUE(button.isEnabled());
    // The controller exists already, so this adds a window with a message bar and does not load
    // again.
    bar(QStringLiteral("x"));
    auto* favorite = new FavoriteToolButton(DashboardTool::dice, controller.get(), result);
    favorite->show();
    QTest::mouseClick(favorite, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return favorite->selected(); }));
    EXPECT_EQ(favorite->accessibleName(), QStringLiteral("Remove favorite"));
    preferences->setWritesFail(true);
    QTest::mouseClick(favorite, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
}

// At its size hint the text is drawn at full scale. At half that width the scale must be near one
// half; the range from 0.4 to 0.6 leaves room for parts of the width that are not text.
TEST(ToolReadoutFit, ALongNumberShrinksInsteadOfWrapping)
{
    ToolReadout readout(QStringLiteral("123456789012345678901234567890"), true);
    readout.resize(readout.sizeHint());
    EXPECT_DOUBLE_EQ(readout.fitScale(), 1.0);
    readout.resize(readout.sizeHint().width() / 2, readout.sizeHint().height());
    EXPECT_LT(readout.fitScale(), 0.6);
    EXPECT_GT(readout.fitScale(), 0.4);
}

// fitScale() is what a readout could use alone, shownScale() what it draws with. Here the long
// number fits at about a half and "8" at 1.0, so both draw at the smaller scale.
TEST(ToolReadoutFit, ReadoutsSharingAScaleDrawAtTheSmallestFit)
{
    ToolReadout cost(QStringLiteral("123456789012345678901234567890"), true);
    ToolReadout volume(QStringLiteral("8"), true);
    ToolReadout::shareScale({&cost, &volume});
    cost.resize(cost.sizeHint().width() / 2, cost.sizeHint().height());
    // Same size for both, so only the length of the text makes their fits differ.
    volume.resize(cost.size());
    EXPECT_DOUBLE_EQ(volume.fitScale(), 1.0);
    EXPECT_DOUBLE_EQ(volume.shownScale(), cost.fitScale());
    EXPECT_DOUBLE_EQ(cost.shownScale(), cost.fitScale());
    // Once the long one fits, both draw at full size.
    cost.setText(QStringLiteral("16.00"));
    EXPECT_DOUBLE_EQ(volume.shownScale(), 1.0);
}

// The three dots of the overflow button stand out from the bar by at least 3:1 in both themes,
// as the other controls' outlines do.
TEST_F(ToolResultTest, TheOverflowDotsStandOutInBothThemes)
{
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        // Applied before the bar is built, so the bar is created under the theme being tested.
        ThemeContext::instance().apply(brightness);
        ToolResult& shown = bar(QStringLiteral("42"));
        QToolButton* more = shown.menuButton();
        const QImage image = root->grab().toImage();
        // The button's place in window coordinates, used directly as pixels of the grabbed image.
        // The two agree at a device pixel ratio of 1.
        const QRect box(more->mapTo(root.get(), QPoint()), more->size());
        // Two pixels in from the corner, away from the button's edge, to read the plain
        // background.
        const QColor background = image.pixelColor(box.topLeft() + QPoint(2, 2));
        // A contrast ratio is never below 1. The loop keeps the strongest one, since the blended
        // pixels at a dot's edge are paler than its middle.
        double best = 1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
        EXPECT_GE(best, 3.0);
        // Drawn at the size it was made for, not shrunk into a smaller icon box.
        EXPECT_GE(more->iconSize().height(), 20);
    }
    // The theme is shared by the whole process, so the light one is put back for later tests.
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
