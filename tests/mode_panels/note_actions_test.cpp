/*
 * Exercises the row of buttons that turns a quick note into checklist items, a task with a
 * reminder, or a countdown. A test loads a controller, puts text in the shared note, hosts a row
 * through `actions`, clicks a button, and then compares the message bar with the controller's
 * record or countdown. The duration picker is replaced by a scripted coroutine, while the reminder
 * and confirm dialogs are real and are found among the application's widgets. Several tests hold a
 * save or a picker open, to see the row while it is busy or to delete it before the answer comes.
 */
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_record.h"
#include "mode_panels/mode_panels_fixture.h"

#include "features/toolbox/domain/tool_operations.h"
#include "features/toolbox/presentation/checklist/checklist_reminder_dialog.h"
#include "features/toolbox/presentation/modes/mode_note_actions.h"
#include "features/toolbox/presentation/tool_host/tool_view_registry.h"
#include "features/toolbox/presentation/tools/quick_note_tool.h"

#include <QPushButton>
#include <QTest>

namespace velk::test {
namespace {

using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

class NoteActionsTest : public ModePanelsTest {
protected:
    // A chooser that answers at once with `answer` and records what it was asked.
    ModeNoteActions::DurationChooser chooser()
    {
        // `answer` is read when the picker is asked, not when the row is built, so a test may
        // still change it after calling `actions`. The body has nothing to wait for and completes
        // within the call.
        return [this](QWidget*, microseconds suggested) -> QCoro::Task<std::optional<microseconds>> {
            asked.append(suggested);
            co_return answer;
        };
    }

    ModeNoteActions* actions(const QString& note)
    {
        // The text is set before the row exists, so the row's first state already reflects it. The
        // note is shared: a row made by an earlier call sees the new text too.
        inputs->note()->setText(note);
        return host(new ModeNoteActions(controller.get(), inputs->note(), chooser()));
    }

    static QDialog* visibleDialog(const QString& name)
    {
        // Visibility is part of the match because a closed dialog can stay in the widget list
        // until it is deleted. Without it, a test that opens the same dialog twice could pick up
        // the old one.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name)
                return d;
        return nullptr;
    }
    static ChecklistReminderDialog* reminderDialog()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<ChecklistReminderDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    QList<microseconds> asked;
    std::optional<microseconds> answer = minutes(20);
};

// Parameters live in the coroutine's frame, so the wait outlives the chooser that started it.
QCoro::Task<std::optional<microseconds>> answerWhenOpen(std::shared_ptr<SaveGate> gate, microseconds answer)
{
    // The signal is awaited only while the gate is shut. If the gate were already open, waiting
    // for `opened` could hang, since the signal may have been sent before anyone listened.
    if (!gate->isOpen()) {
        auto opened = qCoro(gate.get(), &SaveGate::opened);
        co_await opened;
    }
    co_return answer;
}

QString repeatedLines(int count, int length)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QString(length - 1, QChar(u'a' + i % 26)) + QChar(u'0' + i % 10));
    return lines.join(u'\n');
}

TEST_F(NoteActionsTest, ChecklistTakesAtMostFiftyLinesOfThreeHundredUnits)
{
    start();
    // The first three cases each break one limit by one: 51 lines, then a line of 301 characters
    // behind a valid short one, then 150 emoji of two units each plus one letter. The second shows
    // that one bad line refuses the whole note. The last case sits exactly on both limits, 50
    // lines of 300.
    struct Case {
        QString note;
        bool accepted;
    } cases[] = {
        {repeatedLines(51, 10), false},
        {QStringLiteral("short\n") + QString(301, u'x'), false},
        {QStringLiteral("\U0001F600").repeated(150) + u'x', false}, // 301 UTF-16 units
        {repeatedLines(50, 300), true},
    };
    for (const Case& c : cases) {
        // The cases share one controller, so the size and the write count are taken afresh for
        // each and compared as differences.
        const qsizetype before = controller->record().library().checklist.size();
        const int writes = preferences->writeCount();
        clearMessage();
        ModeNoteActions* row = actions(c.note);
        ASSERT_TRUE(row->checklistButton()->isEnabled());
        row->checklistButton()->click();
        if (c.accepted) {
            ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Added to the checklist."); }));
            EXPECT_EQ(controller->record().library().checklist.size(), before + 50);
            EXPECT_EQ(controller->record().library().checklist.last().text, checklistLines(c.note).last());
            EXPECT_FALSE(row->busy());
        } else {
            // The refusal is expected as soon as the click returns, with no wait. Events are
            // drained only afterwards, so that a save started by mistake would have time to show
            // in the size or the write count.
            EXPECT_EQ(message(), QStringLiteral("Check the input and try again."));
            drainEvents();
            EXPECT_EQ(controller->record().library().checklist.size(), before);
            EXPECT_EQ(preferences->writeCount(), writes);
        }
    }
}

TEST_F(NoteActionsTest, AddedLinesAreTrimmedAndBlankOnesDropped)
{
    start();
    // Split at the line feeds this gives five pieces: two with text, two empty ones and one
    // holding just a carriage return. The last must count as blank too, which is why two items are
    // expected.
    ModeNoteActions* row = actions(QStringLiteral("  call Ann \n\n\r\n  book room\t\n"));
    row->checklistButton()->click();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Added to the checklist."); }));
    ASSERT_EQ(controller->record().library().checklist.size(), 2);
    EXPECT_EQ(controller->record().library().checklist[0].text, QStringLiteral("call Ann"));
    EXPECT_EQ(controller->record().library().checklist[1].text, QStringLiteral("book room"));
    EXPECT_FALSE(controller->record().library().checklist[0].done);
}

TEST_F(NoteActionsTest, FailedSaveSaysSoAndTheButtonsAreBusyMeanwhile)
{
    start();
    ModeNoteActions* row = actions(QStringLiteral("file the report"));
    // Holding the write keeps the save pending long enough to look at the busy state; making it
    // fail as well decides how the save ends once it is released.
    preferences->setWritesHeld(true);
    preferences->setWritesFail(true);
    row->checklistButton()->click();
    drainEvents();
    EXPECT_TRUE(row->busy());
    EXPECT_FALSE(row->checklistButton()->isEnabled());
    EXPECT_FALSE(row->scheduleButton()->isEnabled());
    // Setting a countdown doesn't depend on the pending save, so this button stays usable while
    // the other two are locked.
    EXPECT_TRUE(row->countdownButton()->isEnabled());
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
    EXPECT_FALSE(row->busy());
    EXPECT_TRUE(row->checklistButton()->isEnabled());
    preferences->setWritesFail(false);
}

TEST_F(NoteActionsTest, ARowRemovedWhileSavingSaysNothing)
{
    start();
    ModeNoteActions* row = actions(QStringLiteral("file the report"));
    preferences->setWritesHeld(true);
    row->checklistButton()->click();
    drainEvents();
    // Only the row goes; its navigator and message bar live on, so a late message would still be
    // seen below.
    delete row;
    preferences->setWritesHeld(false);
    preferences->releaseWrites();
    // No message is expected, so there is none to wait for. The end of the save is read from the
    // record instead, and the item must still have been stored: removing the row silences it but
    // doesn't undo the save.
    ASSERT_TRUE(waitUntil([&] { return controller->record().pendingSaves() == 0; }));
    drainEvents();
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(controller->record().library().checklist.size(), 1);
}

TEST_F(NoteActionsTest, SchedulingEditsTheOpenTwinAndIgnoresADoneOne)
{
    start();
    ASSERT_TRUE(completes(
        controller->record().addChecklistItems({QStringLiteral("Pay rent"), QStringLiteral("Pay rent")})));
    const QString doneId = controller->record().library().checklist[0].id;
    // Marking the first of two equal items as done leaves the second as the only open match.
    // Because the done one comes first, a search by text alone would pick the wrong item.
    ASSERT_TRUE(completes(controller->record().updateChecklistItem(doneId, true)));
    const QString openId = controller->record().library().checklist[1].id;

    // The padding checks that the note is trimmed before it is compared with the stored texts;
    // otherwise a third item would be added instead of the second being edited.
    ModeNoteActions* row = actions(QStringLiteral("  Pay rent  "));
    row->scheduleButton()->click();
    ChecklistReminderDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = reminderDialog()) != nullptr; }));
    EXPECT_TRUE(row->busy());
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Reminder saved"); }));
    EXPECT_FALSE(row->busy());
    ASSERT_EQ(controller->record().library().checklist.size(), 2);
    EXPECT_FALSE(controller->record().library().checklist[0].reminder);
    EXPECT_EQ(controller->record().library().checklist[1].id, openId);
    EXPECT_TRUE(controller->record().library().checklist[1].reminder);
}

TEST_F(NoteActionsTest, SchedulingWithOnlyADoneTwinAddsANewTaskAndCancelChangesNothing)
{
    start();
    ASSERT_TRUE(completes(controller->record().addChecklistItems({QStringLiteral("Pay rent")})));
    ASSERT_TRUE(completes(
        controller->record().updateChecklistItem(controller->record().library().checklist[0].id, true)));
    ModeNoteActions* row = actions(QStringLiteral("Pay rent"));

    row->scheduleButton()->click();
    ChecklistReminderDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = reminderDialog()) != nullptr; }));
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !row->busy(); }));
    // Still one item after cancelling: the new task is created only when the dialog is saved, not
    // when it opens.
    EXPECT_EQ(controller->record().library().checklist.size(), 1);

    // The same row is used again, which also shows that a cancelled dialog leaves it ready for
    // another click.
    row->scheduleButton()->click();
    ASSERT_TRUE(waitUntil([&] { return (dialog = reminderDialog()) != nullptr; }));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Reminder saved"); }));
    ASSERT_EQ(controller->record().library().checklist.size(), 2);
    EXPECT_TRUE(controller->record().library().checklist[0].done);
    EXPECT_FALSE(controller->record().library().checklist[1].done);
    EXPECT_TRUE(controller->record().library().checklist[1].reminder);
}

TEST_F(NoteActionsTest, SchedulingRefusesAnOverlongNote)
{
    start();
    // One unit over the limit of 300. The refusal comes before the dialog, so none may be open and
    // the row must not stay busy.
    ModeNoteActions* row = actions(QString(301, u'r'));
    row->scheduleButton()->click();
    drainEvents();
    EXPECT_EQ(message(), QStringLiteral("Check the input and try again."));
    EXPECT_EQ(reminderDialog(), nullptr);
    EXPECT_FALSE(row->busy());
}

TEST_F(NoteActionsTest, CountdownTakesTheChosenDurationAndTheNote)
{
    start();
    ModeNoteActions* row = actions(QStringLiteral("  tea in 3 mins  "));
    // Differs from the three minutes named in the note, so the checks below can tell the
    // suggestion handed to the picker from the duration it gave back.
    answer = minutes(4);
    row->countdownButton()->click();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Added to the countdown."); }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], minutes(3));
    EXPECT_EQ(controller->countdown().timerDuration(), minutes(4));
    EXPECT_EQ(controller->countdown().timerRemaining(), minutes(4));
    EXPECT_EQ(controller->countdown().timerDescription(),
              std::optional<QString>(QStringLiteral("tea in 3 mins")));
    // With neither an end time nor a target, the countdown is set but not started; the user still
    // has to start it.
    EXPECT_FALSE(controller->countdown().timerEndsAt());
    EXPECT_FALSE(controller->countdown().countdownTarget());
}

TEST_F(NoteActionsTest, SuggestionFallsBackToTheCurrentDuration)
{
    start();
    // The note names no duration, so the picker is offered the one currently set. An odd value
    // such as 95 seconds can't be confused with a default.
    controller->countdown().setTimer(seconds(95));
    ModeNoteActions* row = actions(QStringLiteral("call the bank"));
    answer = std::nullopt;
    row->countdownButton()->click();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0], seconds(95));
}

TEST_F(NoteActionsTest, CancelledPickerChangesNothing)
{
    start();
    // The note's five minutes are also 300 seconds, so the duration alone couldn't show a change.
    // The old description and the silent message bar are what prove that nothing was taken over.
    controller->countdown().setTimer(seconds(300), QStringLiteral("old"));
    ModeNoteActions* row = actions(QStringLiteral("stretch 5 min"));
    answer = std::nullopt;
    row->countdownButton()->click();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    drainEvents();
    EXPECT_EQ(controller->countdown().timerDuration(), seconds(300));
    EXPECT_EQ(controller->countdown().timerDescription(), std::optional<QString>(QStringLiteral("old")));
    EXPECT_EQ(message(), QString());
}

TEST_F(NoteActionsTest, RunningCountdownIsReplacedOnlyWhenConfirmed)
{
    start();
    controller->countdown().setTimer(seconds(600), QStringLiteral("running one"));
    // Starting the timer gives it an end time, and that is what makes the row ask before replacing
    // it.
    controller->countdown().toggleTimer();
    ASSERT_TRUE(controller->countdown().timerEndsAt());
    ModeNoteActions* row = actions(QStringLiteral("stretch 5 min"));

    row->countdownButton()->click();
    QDialog* confirm = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = visibleDialog(QStringLiteral("toolbox.confirm"))) != nullptr; }));
    EXPECT_NE(confirm->findChild<QLabel*>(), nullptr);
    bool asksReplace = false;
    // The dialog may hold several labels, so it is enough that one of them carries the question.
    for (QLabel* label : confirm->findChildren<QLabel*>())
        asksReplace |= label->text() == QStringLiteral("Replace the running countdown?");
    EXPECT_TRUE(asksReplace);
    confirm->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.cancel"))->click();
    // The first dialog has to be gone before the second click, or the next search could find it
    // again and press a button on a finished question.
    ASSERT_TRUE(waitUntil([] { return !visibleDialog(QStringLiteral("toolbox.confirm")); }));
    drainEvents();
    EXPECT_TRUE(controller->countdown().timerEndsAt());
    EXPECT_EQ(controller->countdown().timerDescription(),
              std::optional<QString>(QStringLiteral("running one")));

    row->countdownButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = visibleDialog(QStringLiteral("toolbox.confirm"))) != nullptr; }));
    confirm->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.accept"))->click();
    ASSERT_TRUE(waitUntil([&] { return message() == QStringLiteral("Added to the countdown."); }));
    // Replacing also stops: the old end time is cleared and the new countdown waits to be started.
    // Its 20 minutes are the fixture's default picker answer, not the five minutes in the note.
    EXPECT_FALSE(controller->countdown().timerEndsAt());
    EXPECT_EQ(controller->countdown().timerDuration(), minutes(20));
    EXPECT_EQ(controller->countdown().timerDescription(),
              std::optional<QString>(QStringLiteral("stretch 5 min")));
}

TEST_F(NoteActionsTest, ARowGoneBeforeThePickerAnswersChangesNothing)
{
    start();
    inputs->note()->setText(QStringLiteral("stretch 5 min"));
    auto gate = std::make_shared<SaveGate>();
    // This lambda is no coroutine itself. It passes a copy of the gate into `answerWhenOpen`,
    // whose frame keeps it alive after the row and its chooser have been deleted.
    auto* row = host(new ModeNoteActions(controller.get(), inputs->note(), [gate](QWidget*, microseconds) {
        return answerWhenOpen(gate, minutes(7));
    }));
    row->countdownButton()->click();
    drainEvents();
    delete row;
    gate->open();
    drainEvents();
    // A fresh controller has 300 seconds set. Had the late answer been applied, this would read
    // seven minutes, or 420 seconds.
    EXPECT_EQ(controller->countdown().timerDuration(), seconds(300));
    EXPECT_EQ(message(), QString());
}

TEST_F(NoteActionsTest, ButtonsFollowTheNoteTheLoadAndTheTools)
{
    // The note already has text, so the missing load is the one thing that can keep the buttons
    // disabled.
    start({}, false);
    ModeNoteActions* row = actions(QStringLiteral("write minutes"));
    for (QPushButton* button : {row->checklistButton(), row->scheduleButton(), row->countdownButton()})
        EXPECT_FALSE(button->isEnabled()) << "before load";
    load();
    drainEvents();
    for (QPushButton* button : {row->checklistButton(), row->scheduleButton(), row->countdownButton()})
        EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(row->checklistButton()->text(), QStringLiteral("Add to checklist"));
    EXPECT_EQ(row->scheduleButton()->text(), QStringLiteral("Scheduled task"));
    EXPECT_EQ(row->countdownButton()->text(), QStringLiteral("Set countdown"));

    // Only white space counts as an empty note. The buttons are checked without draining events,
    // so they have to follow the text change at once.
    inputs->note()->setText(QStringLiteral(" \n\t "));
    for (QPushButton* button : {row->checklistButton(), row->scheduleButton(), row->countdownButton()})
        EXPECT_FALSE(button->isEnabled()) << "blank note";
}

TEST_F(NoteActionsTest, WithoutTheChecklistToolOnlyTheCountdownShows)
{
    start([](DashboardSettings& settings) { settings.activity.removed = {DashboardTool::checklist}; });
    ASSERT_FALSE(controller->record().isToolEnabled(DashboardTool::checklist));
    ModeNoteActions* row = actions(QStringLiteral("again"));
    // `isVisibleTo` judges each button against the row alone, so the state of the surrounding
    // window plays no part.
    EXPECT_FALSE(row->checklistButton()->isVisibleTo(row));
    EXPECT_FALSE(row->scheduleButton()->isVisibleTo(row));
    EXPECT_TRUE(row->countdownButton()->isVisibleTo(row));
    EXPECT_TRUE(row->countdownButton()->isEnabled());
}

TEST_F(NoteActionsTest, QuickNoteShowsTheRowOnlyInTheOfficeMode)
{
    start();
    ToolViewRegistry::instance().reset();
    auto* office = host(new QuickNoteTool(controller.get(), inputs.get(),
                                          DashboardProfile::officeAdministration, false, false, nullptr));
    ASSERT_NE(office->noteActions(), nullptr);
    EXPECT_NE(qobject_cast<ModeNoteActions*>(office->noteActions()), nullptr);
    auto* general = host(
        new QuickNoteTool(controller.get(), inputs.get(), DashboardProfile::general, false, false, nullptr));
    EXPECT_EQ(general->noteActions(), nullptr);
}

} // namespace
} // namespace velk::test
