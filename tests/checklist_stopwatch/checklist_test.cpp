/*
 * Runs the checklist's reminder dialog, item editor and list view against a controller with a
 * settable clock and preferences that can be made to fail. Most tests load, add items through the
 * controller's record, host a ChecklistContent, act on it with clicks or keys, and read the
 * outcome back from the record's library. Saves and dialogs finish in later event turns, so checks
 * wait for a state instead of reading it at once. Times are chosen in Berlin local time and
 * compared as UTC instants, so the clock has to be set before a dialog is built. The long-list
 * tests also follow how rows are first guessed, then measured in slices.
 */
#include "features/toolbox/application/dashboard_record.h"
#include "instruments_fixture.h"

#include "support/run_task.h"

#include "core/design/theme_context.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "features/toolbox/presentation/checklist/checklist_reminder_dialog.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace velk::test {
namespace {

// A fixed zone keeps the expected times the same on each machine. Berlin is one hour ahead of UTC
// in winter and two from 29 March 2026, which explains the gap between the instants and the dialog
// times below.
const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

Instant utc(const char* text)
{
    return Instant::parse(QString::fromLatin1(text)).value();
}

// The due instant and the minute of the day are set separately and nothing here makes them agree.
// A caller that needs both right works them out: 07:00 UTC on 1 March is 08:00 in Berlin, so
// minute 480. Snooze 5 and sound off differ from a new reminder's 9 and on, so a test can tell
// loaded values from defaults.
ChecklistReminder reminderAt(Instant due, std::set<int> weekdays = {}, int minute = 600, bool enabled = true)
{
    ChecklistReminder reminder;
    reminder.dueAt = due;
    reminder.minute = minute;
    reminder.weekdays = std::move(weekdays);
    reminder.snooze = 5;
    reminder.sound = false;
    reminder.enabled = enabled;
    return reminder;
}

class ChecklistTest : public InstrumentsTest {
protected:
    // The zone is set here, ahead of a test's own load() call, so that stored reminders are read
    // under Berlin time as well.
    void SetUp() override
    {
        InstrumentsTest::SetUp();
        clock->setLocalZone(berlin);
    }

    // Adds an item through the controller and waits for the save.
    ChecklistItem addItem(const QString& text, std::optional<ChecklistReminder> reminder = std::nullopt)
    {
        // The two kinds of item go through different controller calls. Both append, which is why
        // the new item is read back as the last one.
        const bool saved = reminder ? finishTask(controller->record().addChecklistReminder(text, *reminder))
                                    : finishTask(controller->record().addChecklistItems({text}));
        EXPECT_TRUE(saved);
        return controller->record().library().checklist.last();
    }

    // Opening a dialog takes some event turns, so this polls. The assignment inside the condition
    // keeps the pointer and ends the wait once it is not null. If no such dialog turns up the
    // result is null, so callers check it before use.
    ChecklistReminderDialog* reminderDialog()
    {
        ChecklistReminderDialog* dialog = nullptr;
        waitUntil([&] {
            return (dialog = qobject_cast<ChecklistReminderDialog*>(
                        dialogNamed(QStringLiteral("checklistReminder"))));
        });
        return dialog;
    }
    // Works like reminderDialog(), for the dialog that adds and edits an item's text.
    ChecklistEditor* editor()
    {
        ChecklistEditor* dialog = nullptr;
        waitUntil([&] {
            return (dialog = qobject_cast<ChecklistEditor*>(dialogNamed(QStringLiteral("checklist.editor"))));
        });
        return dialog;
    }
};

// Rounding 23:59:30 up gives 00:00, which belongs to the next day, so the date has to move on
// together with the time. Midnight on 1 April in summer time is 22:00 UTC on 31 March, at minute
// 0.
TEST_F(ChecklistTest, NewReminderStartsAtTheNextWholeMinuteAcrossMidnight)
{
    load();
    clock->set(utc("2026-03-31T21:59:30Z")); // 23:59:30 in Berlin (summer time)
    ChecklistReminderDialog dialog(QStringLiteral("Call"), std::nullopt);
    EXPECT_EQ(dialog.date(), QDate(2026, 4, 1));
    EXPECT_EQ(dialog.time(), QTime(0, 0));
    EXPECT_EQ(dialog.timeButton()->text(), QStringLiteral("00:00"));
    // Without a reminder to open, the form starts from its defaults and has no switch for arming
    // it.
    EXPECT_EQ(dialog.snooze(), 9);
    EXPECT_TRUE(dialog.sound());
    EXPECT_TRUE(dialog.reminderEnabled());
    EXPECT_EQ(dialog.enabledSwitch(), nullptr);
    // Linux plays no alert sound, so the switch is not offered; the value still goes out.
    EXPECT_EQ(dialog.soundSwitch(), nullptr);

    // Called directly, without showing the dialog: the result is filled by save() and stays empty
    // when saving is refused.
    dialog.save();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-31T22:00:00Z"));
    EXPECT_EQ(dialog.result()->minute, 0);
    EXPECT_TRUE(dialog.result()->weekdays.empty());
    EXPECT_TRUE(dialog.result()->sound);
    EXPECT_EQ(dialog.result()->snooze, 9);
}

// The body's room is taken once its texts are set and at the width it is shown at: measured
// before, or by a size hint that counts wrapping chips and notes on one line, the last lines were
// missing from it and the body scrolled with room to spare. So is the warning's line.
TEST_F(ChecklistTest, TheReminderDialogShowsItsBodyWholeWhereItFits)
{
    load();
    ChecklistReminderDialog dialog(QStringLiteral("Call"), std::nullopt);
    QScrollArea* scroll = dialog.bodyScroll();
    ASSERT_NE(scroll->widget(), nullptr);
    // The body asks for its full height up to 360 pixels. A taller one may scroll, so the smaller
    // of the two is the least that is right.
    EXPECT_GE(scroll->minimumHeight(), std::min(360, scroll->widget()->sizeHint().height()));

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Pending layout work is run first, since sizes read before it would be stale. Both checks are
    // needed: no scroll range, and a body no taller than the viewport.
    const auto wholeBodyShows = [&] {
        QCoreApplication::processEvents();
        return scroll->verticalScrollBar()->maximum() == 0 &&
               scroll->widget()->height() <= scroll->viewport()->height();
    };
    EXPECT_TRUE(wholeBodyShows()) << scroll->widget()->height() << " in " << scroll->viewport()->height();

    // Saving has to be refused here, so that the dialog stays open and the warning line takes its
    // room. The fit is then checked again with that extra line.
    dialog.setTime(dialog.time().addSecs(-3600));
    dialog.setDate(dialog.first().date());
    dialog.save();
    ASSERT_TRUE(dialog.pastTimeWarning());
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(wholeBodyShows()) << scroll->widget()->height() << " in " << scroll->viewport()->height();
}

// In a right-to-left window an untranslated unit keeps its number in front: "5 Minutes", not
// "Minutes 5".
TEST_F(ChecklistTest, SnoozeChoicesReadNumberFirstInARightToLeftWindow)
{
    load();
    // The direction belongs to the whole application, so it is put back at the end. The inner
    // block destroys the dialog before that happens.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    {
        ChecklistReminderDialog dialog(QStringLiteral("a"), reminderAt(utc("2026-03-05T16:45:00Z"), {}, 600));
        ASSERT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
        // The text starts with an invisible left-to-right mark, which holds the number in front.
        // In a left-to-right window the same choice reads "5 Minutes" without the mark.
        EXPECT_EQ(dialog.snoozeChooser()->currentText(), QStringLiteral("\u200e5 Minutes"));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// What a dialog shows depends on whether the stored time is still ahead and on whether weekdays
// are chosen. The three blocks go through these cases at one clock time.
TEST_F(ChecklistTest, ExistingRemindersOpenWithTheirValues)
{
    load();
    clock->set(utc("2026-03-02T09:15:40Z")); // 10:15:40 in Berlin
    {
        SCOPED_TRACE("one-shot, passed, disarmed");
        ChecklistReminderDialog dialog(QStringLiteral("a"),
                                       reminderAt(utc("2026-03-01T07:00:00Z"), {}, 480, false));
        // The stored time has passed, so the form proposes the next whole minute: 10:15:40 becomes
        // 10:16 today. The switch, snooze and sound still come from the reminder.
        EXPECT_EQ(dialog.date(), QDate(2026, 3, 2));
        EXPECT_EQ(dialog.time(), QTime(10, 16));
        ASSERT_NE(dialog.enabledSwitch(), nullptr);
        EXPECT_FALSE(dialog.enabledSwitch()->isChecked());
        EXPECT_EQ(dialog.snooze(), 5);
        EXPECT_FALSE(dialog.sound());
        EXPECT_EQ(dialog.snoozeChooser()->currentText(), QStringLiteral("5 Minutes"));
    }
    {
        SCOPED_TRACE("one-shot, ahead");
        ChecklistReminderDialog dialog(QStringLiteral("a"), reminderAt(utc("2026-03-05T16:45:00Z")));
        // A time still ahead is kept as it is: 16:45 UTC is 17:45 in Berlin.
        EXPECT_EQ(dialog.date(), QDate(2026, 3, 5));
        EXPECT_EQ(dialog.time(), QTime(17, 45));
    }
    {
        SCOPED_TRACE("weekly");
        ChecklistReminderDialog dialog(QStringLiteral("a"),
                                       reminderAt(utc("2026-02-01T06:30:00Z"), {1, 3}, 450));
        dialog.show();
        // For a weekly reminder the old date does not matter and the time of day stays: 450
        // minutes are 7:30. The date button is hidden because the weekdays decide the day.
        EXPECT_EQ(dialog.time(), QTime(7, 30));
        EXPECT_TRUE(dialog.dateButton()->isHidden());
        QList<int> chosen;
        // Chips and weekday numbers are parallel lists in the locale's order. The chosen numbers
        // are sorted afterwards, so the check holds for either first day of the week.
        for (int i = 0; i < dialog.chips().size(); ++i)
            if (dialog.chips().at(i)->isChecked())
                chosen.append(dialog.chipWeekdays().at(i));
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, (QList<int>{1, 3}));
    }
}

// Three things decide about the warning: the chosen time has passed, no weekday is chosen, and the
// reminder is armed. Each block after the first takes one of the last two away and expects the
// save to go through.
TEST_F(ChecklistTest, SavingWarnsOnlyForAnArmedPastOneShot)
{
    load();
    clock->set(utc("2026-03-02T09:16:05Z")); // 10:16:05 in Berlin
    {
        SCOPED_TRACE("armed one-shot in the past");
        ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
        // The clock stands at 10:16:05, so 10:16 today is five seconds in the past. That is enough
        // to be refused, though it is the current minute.
        dialog.setTime(QTime(10, 16));
        dialog.setDate(QDate(2026, 3, 2));
        dialog.save();
        EXPECT_TRUE(dialog.pastTimeWarning());
        EXPECT_EQ(dialog.warningLine()->text(), QStringLiteral("Choose a time in the future."));
        EXPECT_FALSE(dialog.result());
        dialog.setWeekday(1, true); // any change clears the warning
        EXPECT_FALSE(dialog.pastTimeWarning());
    }
    {
        SCOPED_TRACE("weekdays chosen: the date plays no part");
        ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
        dialog.setDate(QDate(2026, 3, 2));
        dialog.setTime(QTime(10, 16));
        dialog.setWeekday(1, true); // today is a Monday; 10:16 has passed, so next week
        dialog.save();
        EXPECT_FALSE(dialog.pastTimeWarning());
        ASSERT_TRUE(dialog.result());
        // 10:16 in Berlin is 09:16 UTC, and the next Monday after 2 March is the 9th.
        EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-09T09:16:00Z"));
        EXPECT_EQ(dialog.result()->weekdays, (std::set<int>{1}));
    }
    {
        SCOPED_TRACE("disarmed with a past date");
        ChecklistReminderDialog dialog(QStringLiteral("a"),
                                       reminderAt(utc("2026-03-01T07:00:00Z"), {}, 480, false));
        // The form opened with a proposed time ahead, so the past date and time are put back by
        // hand. 08:00 in Berlin is 07:00 UTC, the instant the reminder started with.
        dialog.setDate(QDate(2026, 3, 1));
        dialog.setTime(QTime(8, 0));
        dialog.save();
        EXPECT_FALSE(dialog.pastTimeWarning());
        ASSERT_TRUE(dialog.result());
        EXPECT_FALSE(dialog.result()->enabled);
        EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-01T07:00:00Z"));
    }
}

TEST_F(ChecklistTest, OneShotInTheSpringGapMovesOnByTheGap)
{
    load();
    clock->set(utc("2026-03-20T09:00:00Z"));
    ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
    // 02:30 does not exist on this date. Taken with the winter offset it is 01:30 UTC, which
    // clocks in Berlin show as 03:30. The stored minute still holds what was chosen, 2 * 60 + 30 =
    // 150, so that the time of day is not shifted for good.
    dialog.setDate(QDate(2026, 3, 29));
    dialog.setTime(QTime(2, 30)); // Berlin skips 02:00 to 03:00 that night
    dialog.save();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->dueAt, utc("2026-03-29T01:30:00Z"));
    EXPECT_EQ(dialog.result()->minute, 150);
}

TEST_F(ChecklistTest, WeekdayChipsFollowTheLocalesFirstDay)
{
    // Weekdays are numbered from 1 for Monday to 7 for Sunday, as in Qt. English therefore starts
    // with 7, German with 1.
    const struct {
        const char* locale;
        QList<int> order;
        const char* firstLabel;
    } cases[] = {
        {"en", {7, 1, 2, 3, 4, 5, 6}, "Sun"},
        {"de", {1, 2, 3, 4, 5, 6, 7}, "Mo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Set before the dialog is built, so that its chips are made for this locale.
        Localization::instance().setLocale(LocaleTag(QString::fromLatin1(c.locale)));
        ChecklistReminderDialog dialog(QStringLiteral("a"), std::nullopt);
        EXPECT_EQ(dialog.chipWeekdays(), c.order);
        EXPECT_EQ(dialog.chips().first()->label(), QString::fromUtf8(c.firstLabel));
    }
    // Egyptian Arabic shares the labels of Arabic. An unknown tag gives the English label, even
    // though German is the locale set last.
    EXPECT_EQ(ChecklistReminderDialog::weekdayLabel(QStringLiteral("arz"), 1),
              ChecklistReminderDialog::weekdayLabel(QStringLiteral("ar"), 1));
    EXPECT_EQ(ChecklistReminderDialog::weekdayLabel(QStringLiteral("qqq"), 1), QStringLiteral("Mon"));
}

// The reminder opens on the dimmed layer inside the window, not in a window of its own, and fits a
// narrow window as a wide one with its whole form in view.
TEST_F(ChecklistTest, TheReminderDialogOpensInsideTheWindowAtAnyWidth)
{
    load();
    // Added without a reminder, so the dialog opens with a new one's form at both widths.
    ChecklistItem item = addItem(QStringLiteral("Water plants"));
    for (const int width : {400, 1280}) {
        SCOPED_TRACE(width);
        auto* view = host(new ChecklistContent(controller.get(), true), width);
        editChecklistReminder(view, controller.get(), item.text, item);
        // Held in a guarded pointer because the dialog is deleted after it closes. The pointer
        // turning null is what the end of the loop waits for, so the next width does not find the
        // old dialog.
        QPointer<ChecklistReminderDialog> dialog = reminderDialog();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isWindow());
        // The dialog shares the view's window and sits on the scrim. Its geometry is relative to
        // its parent, and it must lie inside the window's own rectangle.
        EXPECT_EQ(dialog->window(), view->window());
        EXPECT_NE(qobject_cast<DialogScrim*>(dialog->parentWidget()), nullptr);
        EXPECT_TRUE(view->window()->rect().contains(dialog->geometry()));
        QScrollArea* scroll = dialog->bodyScroll();
        EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height());
        dialog->reject();
        EXPECT_TRUE(waitUntil([&] { return !dialog; }));
    }
}

TEST_F(ChecklistTest, CancelAndEscapeStoreAndShowNothing)
{
    load();
    ChecklistItem item = addItem(QStringLiteral("Water plants"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    // Taken after the item was saved, so that a write made by opening or closing the dialog shows
    // as a difference.
    const int writes = preferences->writeCount();
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        editChecklistReminder(view, controller.get(), item.text, item);
        ChecklistReminderDialog* dialog = reminderDialog();
        ASSERT_NE(dialog, nullptr);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->cancelButton()->click();
        EXPECT_TRUE(waitUntil([] { return !dialogNamed(QStringLiteral("checklistReminder")); }));
        // A late write or message would arrive in a turn after the dialog is gone, so these are
        // let run before the counts are compared.
        drainEvents();
        EXPECT_EQ(preferences->writeCount(), writes);
        EXPECT_EQ(message(), QString());
        EXPECT_FALSE(controller->record().library().checklist.first().reminder);
    }
}

TEST_F(ChecklistTest, SavedReminderIsReportedAndAFailedOneToo)
{
    load();
    // Exactly 10:00 in Berlin. The proposed time is the next minute and not the current one, so
    // the saved row ends in 10:01.
    clock->set(utc("2026-03-02T09:00:00Z"));
    ChecklistItem item = addItem(QStringLiteral("Water plants"));
    auto* view = host(new ChecklistContent(controller.get(), true));

    editChecklistReminder(view, controller.get(), item.text, item);
    ChecklistReminderDialog* dialog = reminderDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog's values go in unchanged. The message appears only after the write has finished,
    // so waiting for it also waits for the stored reminder that is checked next.
    dialog->saveButton()->click();
    const bool reported = waitUntil([&] { return message() == QStringLiteral("Reminder saved"); });
    ASSERT_TRUE(reported) << message().toStdString() << " reminder "
                          << bool(controller->record().library().checklist.first().reminder) << " dialog "
                          << (dialogNamed(QStringLiteral("checklistReminder")) != nullptr) << " bar "
                          << (bar ? bar->text().toStdString() : "none");
    ASSERT_TRUE(controller->record().library().checklist.first().reminder);
    // The row shows the due line once the reminder is armed.
    EXPECT_TRUE(view->list()->checklist()->reminderLine(0).endsWith(QStringLiteral(" · 10:01")));

    // From here on writes fail, and the same steps must end in the error message instead of the
    // saved one.
    preferences->setWritesFail(true);
    // Read again because the earlier copy was made before the reminder was stored.
    item = controller->record().library().checklist.first();
    editChecklistReminder(view, controller.get(), item.text, item);
    dialog = reminderDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] { return message() == QStringLiteral("Could not save. Please try again."); }));
    // Switched back so that what runs after the check can write again.
    preferences->setWritesFail(false);
}

// The same content is built in its two forms: as a page, which has an add button, and as a card,
// which has none. With no rows the empty text shows in both, and on the card the list itself is
// checked to be hidden.
TEST_F(ChecklistTest, EmptyChecklistOnPageAndCard)
{
    load();
    auto* page = host(new ChecklistContent(controller.get(), true));
    auto* card = host(new ChecklistContent(controller.get(), false));
    ASSERT_NE(page->addButton(), nullptr);
    // Visibility is asked relative to the content widget, so the answer does not depend on whether
    // the windows around it are shown.
    EXPECT_TRUE(page->addButton()->isVisibleTo(page));
    EXPECT_EQ(page->addButton()->button()->text(), QStringLiteral("Add item"));
    EXPECT_FALSE(page->addButton()->iconOnly());
    EXPECT_EQ(page->emptyText()->text(), QStringLiteral("Nothing saved here yet."));
    EXPECT_TRUE(page->emptyText()->isVisibleTo(page));
    EXPECT_EQ(card->addButton(), nullptr);
    EXPECT_TRUE(card->emptyText()->isVisibleTo(card));
    EXPECT_EQ(card->list()->model()->rowCount(), 0);
    EXPECT_FALSE(card->list()->isVisibleTo(card));
}

TEST_F(ChecklistTest, ReminderLineAndActionFollowDoneAndArmedState)
{
    load();
    clock->set(utc("2026-03-02T09:00:00Z"));
    addItem(QStringLiteral("armed"), reminderAt(utc("2026-03-03T08:00:00Z")));
    // 08:00 UTC is 09:00 in Berlin, hence minute 540. Only the armed flag differs in meaning from
    // the item above.
    addItem(QStringLiteral("disarmed"), reminderAt(utc("2026-03-03T08:00:00Z"), {}, 540, false));
    ChecklistItem done = addItem(QStringLiteral("done"), reminderAt(utc("2026-03-03T08:00:00Z")));
    // Items are added as open ones, so the third is marked done in a second step.
    ASSERT_TRUE(finishTask(controller->record().updateChecklistItem(done.id, true)));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The due line needs an item that is both open and armed. The reminder action asks for less: a
    // disarmed item keeps it, and only being done removes it.
    const struct {
        int row;
        bool line;
        QList<ChecklistAction> actions;
        bool done;
    } cases[] = {
        {0, true, {ChecklistAction::edit, ChecklistAction::reminder, ChecklistAction::deleteItem}, false},
        {1, false, {ChecklistAction::edit, ChecklistAction::reminder, ChecklistAction::deleteItem}, false},
        {2, false, {ChecklistAction::edit, ChecklistAction::deleteItem}, true},
    };
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(accessible, nullptr);
    for (const auto& c : cases) {
        const QModelIndex index = list->model()->index(c.row, 0);
        SCOPED_TRACE(index.data().toString().toStdString());
        EXPECT_EQ(!list->checklist()->reminderLine(c.row).isEmpty(), c.line);
        EXPECT_EQ(list->menuActions(c.row), c.actions);
        EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), c.done ? Qt::Checked : Qt::Unchecked);
        // What a screen reader hears: the item's text, a tick box and whether it is ticked.
        QAccessibleInterface* row = nullptr;
        // Rows are found by their spoken name, so the test does not rely on the order or number of
        // accessible children.
        for (int i = 0; i < accessible->childCount() && !row; ++i) {
            QAccessibleInterface* child = accessible->child(i);
            if (child && child->text(QAccessible::Name) == index.data().toString())
                row = child;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->state().checkable);
        EXPECT_EQ(bool(row->state().checked), c.done);
    }
    // 3 March 2026 is a Tuesday, and 08:00 UTC is shown as Berlin's 09:00.
    EXPECT_EQ(list->checklist()->reminderLine(0), QStringLiteral("Tue Mar 3 · 09:00"));

    // Ticking the armed item done switches its reminder off and drops the line.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->doneBoxRect(0).center() - list->viewport()->pos());
    ASSERT_TRUE(waitUntil([&] { return controller->record().library().checklist.first().done; }));
    // The reminder is kept on the item and only disarmed, which is why it can still be
    // dereferenced here.
    EXPECT_FALSE(controller->record().library().checklist.first().reminder->enabled);
    EXPECT_TRUE(list->checklist()->reminderLine(0).isEmpty());
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(ChecklistTest, EditorTrimsAndRefusesBlankText)
{
    load();
    auto* view = host(new ChecklistContent(controller.get(), true));
    view->addButton()->button()->click();
    ChecklistEditor* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->field()->hasFocus() || dialog->focusWidget() == dialog->field());
    // Spaces alone count as no text: Save stays disabled, and Return must not get round it by
    // closing the dialog.
    QTest::keyClicks(dialog->field(), QStringLiteral("   "));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    // Removes the three spaces so that the next input is exactly " a ". It is stored as "a",
    // trimmed on both sides.
    dialog->field()->clear();
    QTest::keyClicks(dialog->field(), QStringLiteral(" a "));
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return controller->record().library().checklist.size() == 1; }));
    EXPECT_EQ(controller->record().library().checklist.first().text, QStringLiteral("a"));
    ASSERT_EQ(view->list()->model()->rowCount(), 1);
    EXPECT_EQ(view->list()->model()->index(0, 0).data().toString(), QStringLiteral("a"));

    // Editing keeps the item and changes its text.
    view->runAction(controller->record().library().checklist.first(), ChecklistAction::edit);
    dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("a"));
    // Sets the text directly and saves with the button, so both ways of saving, Return and click,
    // are covered by this test.
    dialog->field()->setText(QStringLiteral("b"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return controller->record().library().checklist.first().text == QStringLiteral("b"); }));
}

// The limit counts what a reader sees as one character, not UTF-16 units. The dialog is used
// without a controller or a loaded record, because only its field and counter matter.
TEST_F(ChecklistTest, EditorCountsGraphemesUpTo300)
{
    ChecklistEditor dialog(QStringLiteral("Add item"), QString());
    // Four emoji of two units each and three joiners make 11 UTF-16 units but one grapheme. Added
    // to 299 letters it gives 300, where counting units would give 310 and refuse it.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QString text;
    for (int i = 0; i < 299; ++i)
        text += QLatin1Char('x');
    dialog.field()->setText(text);
    // Moves the cursor to the end without selecting, so that the insert appends instead of
    // replacing the letters.
    dialog.field()->end(false);
    dialog.field()->insert(family);
    EXPECT_EQ(dialog.field()->length(), 300);
    EXPECT_TRUE(dialog.field()->text().endsWith(family));
    // The field is full, so the letter is dropped and the emoji before it stays whole.
    QTest::keyClicks(dialog.field(), QStringLiteral("y"));
    EXPECT_EQ(dialog.field()->length(), 300);
    EXPECT_FALSE(dialog.field()->text().endsWith(QLatin1Char('y')));
    EXPECT_EQ(dialog.counter()->text(), QStringLiteral("300/300"));
}

TEST_F(ChecklistTest, ARowMenuNearTheWindowsFootOpensAboveItsButton)
{
    load();
    for (int i = 0; i < 12; ++i)
        addItem(QStringLiteral("Item %1").arg(i + 1));
    auto* view = host(new ChecklistContent(controller.get(), true));
    // Twelve rows in a window this small reach its foot, which gives the menu too little room
    // below some button.
    nav->resize(420, 420);
    drainEvents();
    ChecklistListView* list = view->list();
    // In screen coordinates, like the geometry of a popup menu and the button rectangles computed
    // below.
    const QRect window(nav->mapToGlobal(QPoint(0, 0)), nav->size());
    int row = list->model()->rowCount() - 1;
    // Button rectangles are relative to the list and have to be moved to the screen before they
    // are compared with the window.
    const auto buttonOnScreen = [&](int at) {
        return QRect(list->mapToGlobal(list->menuButtonRect(at).topLeft()), list->menuButtonRect(at).size());
    };
    // Goes up from the last row to the lowest one whose button lies wholly inside the window.
    while (row > 0 && !window.contains(buttonOnScreen(row)))
        --row;
    // These two checks make sure the case is the intended one: there is some room below the
    // button, but less than the menu is high. Otherwise the menu could open downwards and the test
    // would prove nothing.
    ASSERT_GT(window.bottom() - buttonOnScreen(row).bottom(), 0);
    ASSERT_LT(window.bottom() - buttonOnScreen(row).bottom(), list->menu()->sizeHint().height());
    list->openMenu(row);
    ASSERT_TRUE(waitUntil([&] { return list->menu()->isVisible(); }));
    const QRect menu = list->menu()->geometry();
    EXPECT_TRUE(window.contains(menu)) << menu.y() << "+" << menu.height();
    EXPECT_FALSE(menu.intersects(buttonOnScreen(row)));
    list->menu()->close();
}

TEST_F(ChecklistTest, DecliningTheDeleteKeepsTheItem)
{
    load();
    addItem(QStringLiteral("keep me"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    // The menu button opens the row's menu; its Delete asks first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->menuButtonRect(0).center() - list->viewport()->pos());
    ASSERT_TRUE(waitUntil([&] { return list->menu()->isVisible(); }));
    // The action is triggered directly, without picking it in the menu. It leads to the
    // confirmation, which the next line declines.
    list->action(ChecklistAction::deleteItem)->trigger();
    answerConfirm(false);
    drainEvents();
    EXPECT_EQ(controller->record().library().checklist.size(), 1);
    // The action is shared by the rows and takes none as an argument, so the menu is opened again
    // for row 0 before it is triggered.
    list->openMenu(0);
    list->action(ChecklistAction::deleteItem)->trigger();
    // The second pass accepts, which shows that the item survived the first one because of the
    // answer and not because deleting does not work.
    answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return controller->record().library().checklist.isEmpty(); }));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_TRUE(view->emptyText()->isVisibleTo(view));
}

// Changes to the record must reach the model as insertions and removals. A full model reset would
// clear the view's current index and lose the reader's place.
TEST_F(ChecklistTest, TheCurrentRowFollowsItsItemAcrossChanges)
{
    load();
    ChecklistItem first = addItem(QStringLiteral("one"));
    ChecklistItem second = addItem(QStringLiteral("two"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    list->setFocus();
    // Row 1 is "two". Adding "three" behind it leaves the row alone, while deleting "one" moves it
    // to row 0; the id shows that the current index went with it.
    list->setCurrentIndex(list->model()->index(1, 0));
    addItem(QStringLiteral("three"));
    EXPECT_EQ(list->currentIndex().data(ChecklistModel::IdRole).toString(), second.id);
    ASSERT_TRUE(finishTask(controller->record().deleteChecklistItem(first)));
    EXPECT_EQ(list->currentIndex().data(ChecklistModel::IdRole).toString(), second.id);
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("three"));
}

// The keyboard reaches every row: the arrows move, Space ticks, Enter edits, the menu key opens the
// row's menu; Tab leaves the list for what follows.
TEST_F(ChecklistTest, KeyboardTicksEditsAndOpensTheMenu)
{
    load();
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    view->addButton()->button()->setFocus();
    // Sent to whatever has the focus, so the real tab order decides where it goes. The list must
    // be next after the add button and start at its first row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Space);
    // Ticking is saved before the library shows it, so the state is waited for. The other item is
    // then checked to be untouched.
    ASSERT_TRUE(waitUntil([&] { return controller->record().library().checklist.at(1).done; }));
    EXPECT_FALSE(controller->record().library().checklist.at(0).done);

    QTest::keyClick(list, Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return list->menu()->isVisible(); }));
    EXPECT_FALSE(list->action(ChecklistAction::reminder)->isVisible()); // the row is done now
    list->menu()->close();

    // Return acts on the current row, so the editor opens with "two" although that item is done by
    // now.
    QTest::keyClick(list, Qt::Key_Return);
    ChecklistEditor* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("two"));
    dialog->reject();
    drainEvents();
}

// The current row's ring is for the keyboard: a click in the list shows none, a key moved in it or
// Tab into it does.
TEST_F(ChecklistTest, TheRowRingShowsOnlyForTheKeyboard)
{
    load();
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    // The box is given relative to the list, but the click goes to the viewport, so the viewport's
    // offset is taken off.
    const QPoint box = list->doneBoxRect(1).center() - list->viewport()->pos();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_FALSE(list->showsRowRing());
    // Up moves from row 1 to row 0 and turns the ring on. The click after it turns the ring off
    // again, so the last input decides and not the way the list first got its focus.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(list->showsRowRing());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(list->showsRowRing());
    view->addButton()->button()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(list->showsRowRing());
}

// A dialog the row's menu opens shows its first control's ring only when the entry was picked by
// keys: a click on the entry leaves it unmarked, whether the dialog sits in the window or is a
// window of its own.
TEST_F(ChecklistTest, TheMenusDialogsShowTheirFirstRingOnlyForTheKeyboard)
{
    load();
    addItem(QStringLiteral("one"));
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    // A second top-level window, used only to take the activation away from the dialog and give it
    // back.
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    // Reports whether the window really became active, so that callers can assert it before they
    // look at the focus.
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    };
    // Waits for the dialog that belongs to the action and returns the control that gets the first
    // focus: the time button for a reminder, Cancel for a delete. It returns null if the dialog or
    // the button is not found.
    const auto firstControl = [&](ChecklistAction action) -> QWidget* {
        if (action == ChecklistAction::reminder) {
            ChecklistReminderDialog* dialog = reminderDialog();
            return dialog ? dialog->timeButton() : nullptr;
        }
        QDialog* confirm = nullptr;
        waitUntil([&] { return (confirm = dialogNamed(QStringLiteral("toolbox.confirm"))) != nullptr; });
        return confirm ? confirm->findChild<QPushButton*>(QStringLiteral("toolbox.confirm.cancel")) : nullptr;
    };
    // Both dialogs are opened once by mouse and once by keys, over the same item. The mouse round
    // comes first, and each round has to leave no dialog behind for the next.
    for (const ChecklistAction action : {ChecklistAction::deleteItem, ChecklistAction::reminder}) {
        for (const bool byKeys : {false, true}) {
            SCOPED_TRACE(::testing::Message() << int(action) << (byKeys ? " by keys" : " by mouse"));
            ASSERT_TRUE(activate(nav));
            QMenu* menu = list->menu();
            QAction* entry = list->action(action);
            if (byKeys) {
                // Shift+F10 opens the menu from the keyboard, so no mouse event takes part on the
                // way to the entry.
                list->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
                ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
                // Stops as soon as the entry is active. The bound of three steps keeps a missing
                // entry from looping forever, and the assertion below then reports it.
                for (int step = 0; step < 3 && menu->activeAction() != entry; ++step)
                    QTest::keyClick(menu, Qt::Key_Down);
                ASSERT_EQ(menu->activeAction(), entry);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->menuButtonRect(0).center() - list->viewport()->pos());
                ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            }
            QWidget* first = firstControl(action);
            ASSERT_NE(first, nullptr);
            // The offscreen platform may leave the closed menu active where a window system
            // gives the activation back.
            drainEvents();
            // Activated by hand only if needed, because a widget has the focus only while its
            // window is active.
            if (QApplication::activeWindow() != first->window()) {
                ASSERT_TRUE(activate(first->window()));
            }
            ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
            EXPECT_EQ(showsFocusRing(first), byKeys);
            // The window system may take the activation away and give it back as the menu's grab
            // ends: the control keeps the look it had.
            elsewhere.show();
            ASSERT_TRUE(activate(&elsewhere));
            elsewhere.hide();
            ASSERT_TRUE(activate(first->window()));
            ASSERT_TRUE(first->hasFocus());
            EXPECT_EQ(showsFocusRing(first), byKeys);
            // The control may lie several levels inside its dialog, so this climbs through the
            // parents to the nearest QDialog. The loop ends on that type or on null, which makes
            // the static cast further down correct.
            QWidget* dialog = first->parentWidget();
            while (dialog && !qobject_cast<QDialog*>(dialog))
                dialog = dialog->parentWidget();
            ASSERT_NE(dialog, nullptr);
            // Rejecting means that the delete is declined too, so the one item is still there when
            // the loops are done.
            static_cast<QDialog*>(dialog)->reject();
            drainEvents();
            ASSERT_TRUE(waitUntil([&] {
                return !dialogNamed(QStringLiteral("toolbox.confirm")) &&
                       !dialogNamed(QStringLiteral("checklistReminder"));
            }));
        }
    }
    EXPECT_EQ(controller->record().library().checklist.size(), 1);
}

// A long checklist costs what its rows on screen cost: no widget per item, and the page shows the
// rows as tall as they need.
TEST_F(ChecklistTest, ALongChecklistBuildsNoWidgetPerItem)
{
    load();
    QStringList texts;
    for (int i = 0; i < 1000; ++i)
        texts.append(QStringLiteral("Item %1").arg(i));
    ASSERT_TRUE(finishTask(controller->record().addChecklistItems(texts)));
    // On a card, in the page that scrolls.
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    auto* view = new ChecklistContent(controller.get(), false);
    page->setWidget(view);
    host(page);
    // Taken with the thousand items loaded. A bound of 40 can only hold if the number of widgets
    // does not grow with the items.
    const int few = int(view->findChildren<QWidget*>().size());
    ChecklistListView* list = view->list();
    EXPECT_EQ(list->model()->rowCount(), 1000);
    EXPECT_LT(few, 40);
    // Without an inner page the list takes the height of its rows, so a thousand rows need at
    // least a thousand times the least height.
    EXPECT_GE(list->height(), 1000 * ChecklistListView::kMinimumRowHeight);
    // QRect::bottom() is top + height - 1, so one is added to get the edge where the list must
    // end.
    EXPECT_EQ(list->rowRect(999).bottom() + 1, list->height());
    // Rows lie one under the other with no gap.
    for (int row = 1; row < 1000; row += 111)
        EXPECT_EQ(list->rowRect(row).top(), list->rowRect(row - 1).bottom() + 1);

    // The keyboard walks to the last row and the page follows it.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 999);
    // Moved into the scroll area's viewport, because the list does not scroll itself and its own
    // rectangles do not say what is on screen.
    const QRect last(list->mapTo(page->viewport(), list->rowRect(999).topLeft()), list->rowRect(999).size());
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(page->viewport()->rect().contains(last)) << last.y() << " in " << page->viewport()->height();
}

// The list is as tall as all its rows: its own page was the whole list, so Page Down from the
// first item went to the last. A page is what the page around the list shows.
TEST_F(ChecklistTest, PageKeysMoveByWhatThePageShows)
{
    load();
    QStringList texts;
    for (int i = 0; i < 150; ++i)
        texts.append(QStringLiteral("Item %1").arg(i + 1));
    ASSERT_TRUE(finishTask(controller->record().addChecklistItems(texts)));
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    auto* view = new ChecklistContent(controller.get(), true);
    page->setWidget(view);
    host(page);
    ChecklistListView* list = view->list();
    // Tabbing in from the button makes row 0 current, which gives the page keys a known start.
    view->addButton()->button()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->currentIndex().row(), 0);
    // Rows are at least the minimum height, so this is the most whole rows that the page can show.
    // Above 2, a page step can be told from a single step.
    const int shown = page->viewport()->height() / ChecklistListView::kMinimumRowHeight;
    ASSERT_GT(shown, 2);

    QTest::keyClick(list, Qt::Key_PageDown);
    // The step must be more than one row and at most one page, with one row allowed for a cut
    // edge.
    const int first = list->currentIndex().row();
    EXPECT_GT(first, 1);
    EXPECT_LE(first, shown + 1);
    // The row it went to is on screen.
    const QRect box(list->mapTo(page->viewport(), list->rowRect(first).topLeft()),
                    list->rowRect(first).size());
    EXPECT_TRUE(page->viewport()->rect().contains(box)) << box.y() << " in " << page->viewport()->height();
    QTest::keyClick(list, Qt::Key_PageDown);
    const int second = list->currentIndex().row();
    EXPECT_GT(second, first);
    // Two pages must not reach the last of the 150 items, so a step as long as the whole list
    // would fail here.
    EXPECT_LT(second, 149);

    QTest::keyClick(list, Qt::Key_PageUp);
    EXPECT_LT(list->currentIndex().row(), second);
    EXPECT_GT(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_PageUp);
    EXPECT_EQ(list->currentIndex().row(), 0);
    // At the first row a further Page Up has nowhere to go and must leave the current row at 0.
    QTest::keyClick(list, Qt::Key_PageUp);
    EXPECT_EQ(list->currentIndex().row(), 0);
}

// What the list had measured when it first painted, and the order of its slices and the keys
// it handled.
class ChecklistPaintProbe : public QObject {
public:
    // Watches two objects because the events arrive at different places: paints at the viewport,
    // keys at the list. The list is not owned and has to outlive the events being watched.
    explicit ChecklistPaintProbe(ChecklistListView* list) : m_list(list)
    {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    int paints = 0;
    // The -1 in these fields means that the event has not come yet, so it cannot be mistaken for a
    // count of zero.
    int measuredAtFirstPaint = -1;
    int slicesAtFirstPaint = -1;
    int visibleAtFirstPaint = -1;
    int slicesAtKey = -1;
    bool guessedAtKey = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter runs before the widget handles the event, so these numbers show the state just
        // before the first paint. The counter goes up only for viewport paints, as && stops at the
        // first false part, and the values are taken only while it was 0.
        if (watched == m_list->viewport() && event->type() == QEvent::Paint && paints++ == 0) {
            measuredAtFirstPaint = m_list->measuredRowCount();
            slicesAtFirstPaint = m_list->sliceCount();
            visibleAtFirstPaint = m_list->visibleBottom();
        } else if (watched == m_list && event->type() == QEvent::KeyPress) {
            slicesAtKey = m_list->sliceCount();
            guessedAtKey = m_list->hasGuessedRows();
        }
        // Not consumed, so the list still paints and still moves on the key.
        return false;
    }

private:
    ChecklistListView* m_list;
};

// Measuring a thousand wrapped texts when the list first showed stalled the page: before it
// paints only the rows that can show are measured; the rest a slice a turn after it is up, with
// input handled between slices; a guessed row is measured before it paints.
TEST_F(ChecklistTest, ALongChecklistMeasuresWhatShowsThenASliceATurn)
{
    load();
    QStringList texts;
    for (int i = 0; i < 1000; ++i)
        texts.append(
            QStringLiteral("Item %1: ").arg(i) +
            QStringLiteral("pick up the parcel and the groceries on the way home ").repeated(1 + i % 3));
    ASSERT_TRUE(finishTask(controller->record().addChecklistItems(texts)));
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    auto* view = new ChecklistContent(controller.get(), false);
    page->setWidget(view);
    // Gives the page a known least height, which the check of the visible bottom against 300
    // relies on.
    page->setMinimumHeight(400);
    ChecklistListView* list = view->list();
    ChecklistPaintProbe probe(list);
    // A list not on screen measures nothing.
    list->resize(320, 100);
    // Asking a hidden list for its height must be answered from guesses, without starting a slice.
    list->heightForWidth(320);
    EXPECT_TRUE(list->hasGuessedRows());
    EXPECT_EQ(list->sliceCount(), 0);

    host(page);
    ASSERT_GT(probe.paints, 0);
    EXPECT_EQ(probe.slicesAtFirstPaint, 0) << "no slice runs before the list is up";
    EXPECT_GT(probe.measuredAtFirstPaint, 0);
    // Every row is at least the least row height: no more rows start within the view.
    EXPECT_GE(probe.visibleAtFirstPaint, 300);
    // Only rows that start above the visible bottom may be measured. With a bottom at 400 and a
    // least height of 40, say, that would be 400 / 40 + 1 = 11 rows.
    EXPECT_LE(probe.measuredAtFirstPaint,
              probe.visibleAtFirstPaint / ChecklistListView::kMinimumRowHeight + 1);
    EXPECT_LT(probe.measuredAtFirstPaint, 30);
    ASSERT_TRUE(list->hasGuessedRows());

    // A key pressed while slices remain is handled between them.
    list->setCurrentIndex(list->model()->index(0, 0));
    // Taken before the key is queued, to tell how many slices ran ahead of it.
    const int slicesBeforeKey = list->sliceCount();
    // Posted and not sent, so that it waits in the event queue as real input does. At most one
    // slice may run before it, and rows must still be guessed when it arrives.
    QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.guessedAtKey);
    EXPECT_LE(probe.slicesAtKey, slicesBeforeKey + 1);
    EXPECT_EQ(list->currentIndex().row(), 1);

    // One slice a turn, each measuring a bounded number of rows, until every row is measured.
    int slices = list->sliceCount();
    int measured = list->measuredRowCount();
    // Each pass is one event turn, which may add at most one slice and at most kRowsPerSlice rows.
    // The limit of 1000 turns ends the loop if measuring stalls, and the check after it then
    // fails.
    for (int turn = 0; turn < 1000 && list->hasGuessedRows(); ++turn) {
        QCoreApplication::processEvents();
        ASSERT_LE(list->sliceCount(), slices + 1) << turn;
        ASSERT_LE(list->measuredRowCount(), measured + ChecklistListView::kRowsPerSlice) << turn;
        slices = list->sliceCount();
        measured = list->measuredRowCount();
    }
    ASSERT_FALSE(list->hasGuessedRows());
    EXPECT_EQ(list->measuredRowCount(), 1000);
    // The least number of slices for the rows left after the first paint. With 990 left and 50 a
    // slice, say, integer division gives 19.
    EXPECT_GE(list->sliceCount(), (1000 - probe.measuredAtFirstPaint) / ChecklistListView::kRowsPerSlice);
    drainEvents();
    int total = 0;
    for (int row = 0; row < 1000; ++row) {
        // Lays the text out afresh and compares it with the height the list keeps, so a guess left
        // in place would be caught. The sum must then equal the list's height, with no gaps or
        // leftovers.
        const int laidOut = list->laidOutRowHeight(row);
        ASSERT_EQ(laidOut, list->rowHeight(row)) << row;
        total += laidOut;
    }
    EXPECT_GT(list->rowHeight(2), list->rowHeight(0)) << "three times the text takes more lines";
    EXPECT_EQ(list->height(), total);
    EXPECT_EQ(list->rowRect(999).bottom() + 1, list->height());
}

// A row scrolled into view before the slices reach it is measured before it paints.
TEST_F(ChecklistTest, AGuessedRowIsMeasuredBeforeItPaints)
{
    load();
    QStringList texts;
    // Repeating the text one to four times gives rows of different heights, so that a guess is not
    // right by chance.
    for (int i = 0; i < 1000; ++i)
        texts.append(QStringLiteral("Item %1: ").arg(i) +
                     QStringLiteral("a longer line that wraps on a narrow page ").repeated(1 + i % 4));
    ASSERT_TRUE(finishTask(controller->record().addChecklistItems(texts)));
    auto* page = new QScrollArea;
    page->setWidgetResizable(true);
    auto* view = new ChecklistContent(controller.get(), false);
    page->setWidget(view);
    page->setMinimumHeight(400);
    ChecklistListView* list = view->list();
    host(page);
    ASSERT_TRUE(list->hasGuessedRows());
    const int before = list->measuredRowCount();
    // Jumps to the middle, far past the rows measured so far, without letting the event loop run a
    // slice.
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
    // No turn runs between: only the paint of what the page shows measures.
    page->viewport()->repaint();
    // The rows that fit at the least height, plus two for those cut at the upper and lower edge.
    const int rowsInView = page->viewport()->height() / ChecklistListView::kMinimumRowHeight + 2;
    EXPECT_GT(list->measuredRowCount(), before);
    EXPECT_LE(list->measuredRowCount(), before + rowsInView);
}

// The switch between label and icon is tested right at its edge: the exact width needed keeps the
// label, one pixel less drops it.
TEST_F(ChecklistTest, AddButtonDropsItsLabelWhenNarrow)
{
    load();
    auto* button = host(new ChecklistAddButton(controller.get(), 400));
    // Where the label shows, the button gets the whole width it asks for, so nothing is cut. What it
    // asks for is the outlined button's with its label (the filled one's may differ by its font).
    button->setAvailableWidth(10000);
    // Read while there is plenty of room and the label shows, because the hint without the label
    // would be smaller.
    const int needed = button->button()->sizeHint().width();
    EXPECT_GT(needed, std::ceil(button->labelWidth()) + 16);
    button->setAvailableWidth(needed);
    EXPECT_FALSE(button->iconOnly());
    EXPECT_EQ(button->button()->text(), QStringLiteral("Add item"));
    EXPECT_GE(button->button()->maximumWidth(), button->button()->sizeHint().width());
    button->setAvailableWidth(needed - 1);
    EXPECT_TRUE(button->iconOnly());
    EXPECT_TRUE(button->button()->text().isEmpty());
    // The icon alone does not say what the button does, so the text has to stay available as its
    // tooltip.
    EXPECT_EQ(button->button()->toolTip(), plainToolTip(QStringLiteral("Add item")));
    EXPECT_FALSE(button->button()->icon().isNull());
}

} // namespace
} // namespace velk::test

namespace velk::test {
namespace {

// A long item wraps inside its row: an unbroken word breaks instead of running off the page, and
// a multi-line item gets the height of all its lines.
TEST_F(ChecklistTest, LongItemsWrapInsideTheirRows)
{
    load();
    // No place to break in 300 letters, so the row wraps only if a word may be split.
    const QString word(300, QLatin1Char('w'));
    const QString lines = QStringLiteral("first line\nsecond line\nthird line\nfourth line");
    addItem(word);
    addItem(lines);
    auto* view = host(new ChecklistContent(controller.get(), true));
    ChecklistListView* list = view->list();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Height of one line in the list's own theme font, used as the unit for the least row height.
    const int oneLine = QFontMetrics(ThemeContext::of(list).text.bodyLarge.font()).height();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // The row's right edge is moved into the view's coordinates, where it must not pass the
        // view's width.
        EXPECT_LE(list->mapTo(view, list->rowRect(row).topRight()).x(), view->width());
        EXPECT_GE(list->textLineCount(row), 2);
        EXPECT_GE(list->rowHeight(row), list->textLineCount(row) * oneLine);
    }
    // Three line breaks make at least four lines; a narrow view may wrap them into more.
    EXPECT_GE(list->textLineCount(1), 4);
}

} // namespace
} // namespace velk::test
