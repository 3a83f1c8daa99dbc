/*
 * Checks the checklist reminders of a loaded dashboard through its record: what ticking an item
 * does to them, when an update is refused, and which one counts as next. Each change is a task
 * that the fixture runs to its end before the record is read back. An update takes the whole item
 * as the caller last saw it, so the tests keep copies and change the record behind them to make
 * those copies stale.
 */
#include "controller_fixture.h"
#include "features/toolbox/application/dashboard_record.h"

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

// Apart from the due time all fields are fixed, so two calls with the same instant give reminders
// with equal contents. The stale-item test needs this to tell an equal reminder from the same one.
ChecklistReminder dueAt(const Instant& at)
{
    ChecklistReminder reminder;
    reminder.dueAt = at;
    reminder.minute = 540;
    reminder.snooze = 5;
    reminder.enabled = true;
    return reminder;
}

} // namespace

TEST_F(ControllerTest, TickingAnItemDoneDisarmsItsReminderForGood)
{
    auto& dashboard = createLoaded();
    // One hour ahead, in microseconds. The LL suffix matters: 3600 * 1000000 is 3600000000, which
    // does not fit in a 32-bit int.
    const Instant due = clock->now().addMicroseconds(3600LL * 1000000);
    EXPECT_TRUE(finish(dashboard.record().addChecklistReminder(QStringLiteral("call"), dueAt(due))));
    ASSERT_TRUE(dashboard.record().nextChecklistReminder().has_value());
    const QString id = dashboard.record().library().checklist.first().id;

    EXPECT_TRUE(finish(dashboard.record().updateChecklistItem(id, true)));
    const ChecklistItem item = dashboard.record().library().checklist.first();
    ASSERT_TRUE(item.reminder);
    // The reminder stays on the item with its due time. The cleared enabled flag is what keeps it
    // from being offered as the next one.
    EXPECT_EQ(item.reminder->dueAt, due);
    EXPECT_FALSE(item.reminder->enabled);
    EXPECT_FALSE(dashboard.record().nextChecklistReminder().has_value());

    // Unticking does not arm the reminder again.
    EXPECT_TRUE(finish(dashboard.record().updateChecklistItem(id, false)));
    EXPECT_FALSE(dashboard.record().library().checklist.first().reminder->enabled);
}

TEST_F(ControllerTest, ReminderUpdateIsSkippedWhenTheItemChangedSinceTheDialogOpened)
{
    auto& dashboard = createLoaded();
    const Instant due = clock->now();
    EXPECT_TRUE(finish(dashboard.record().addChecklistReminder(QStringLiteral("call"), dueAt(due))));
    // A copy, so it keeps the state the dialog showed while the record moves on.
    const ChecklistItem shown = dashboard.record().library().checklist.first();

    // Ticked done while the reminder dialog was open.
    EXPECT_TRUE(finish(dashboard.record().updateChecklistItem(shown.id, true)));
    // Counted after the tick has finished, so an unchanged count proves that the refused update
    // wrote nothing.
    const int writes = preferences->writeCount();
    EXPECT_FALSE(finish(
        dashboard.record().updateChecklistReminder(shown, dueAt(due.addMicroseconds(300LL * 1000000)))));
    EXPECT_EQ(preferences->writeCount(), writes);

    // A done item refuses a reminder update even when it is passed as it is now.
    EXPECT_FALSE(finish(dashboard.record().updateChecklistReminder(
        dashboard.record().library().checklist.first(), dueAt(due))));

    // An equal reminder set again is another object: the guard does not take it for the shown one.
    EXPECT_TRUE(finish(dashboard.record().updateChecklistItem(shown.id, false)));
    EXPECT_TRUE(finish(dashboard.record().updateChecklistReminder(
        dashboard.record().library().checklist.first(), dueAt(due))));
    const ChecklistItem rearmed = dashboard.record().library().checklist.first();
    EXPECT_FALSE(rearmed.done);
    // Accepted because rearmed is still current. It also puts an equal reminder in its place,
    // which makes rearmed stale for the next call.
    EXPECT_TRUE(finish(dashboard.record().updateChecklistReminder(rearmed, dueAt(due))));
    EXPECT_FALSE(finish(dashboard.record().updateChecklistReminder(rearmed, std::nullopt)));

    // With the item as it is now, clearing works.
    EXPECT_TRUE(finish(dashboard.record().updateChecklistReminder(
        dashboard.record().library().checklist.first(), std::nullopt)));
    EXPECT_FALSE(dashboard.record().library().checklist.first().reminder);

    // An item without a reminder gets its first one; the same item seen before that is stale.
    const ChecklistItem bare = dashboard.record().library().checklist.first();
    EXPECT_TRUE(finish(dashboard.record().updateChecklistReminder(bare, dueAt(due))));
    EXPECT_TRUE(dashboard.record().library().checklist.first().reminder);
    EXPECT_FALSE(finish(dashboard.record().updateChecklistReminder(bare, dueAt(due))));
}

TEST_F(ControllerTest, NextReminderIsTheEarliestArmedOneAndTheFirstOnATie)
{
    auto& dashboard = createLoaded();
    const Instant early = clock->now().addMicroseconds(60LL * 1000000);
    const Instant late = clock->now().addMicroseconds(120LL * 1000000);
    // The later reminder is added before the others, so taking the first one added would fail. The
    // other two tie at 60 seconds, and the one added earlier has to win.
    EXPECT_TRUE(finish(dashboard.record().addChecklistReminder(QStringLiteral("late"), dueAt(late))));
    EXPECT_TRUE(finish(dashboard.record().addChecklistReminder(QStringLiteral("first"), dueAt(early))));
    EXPECT_TRUE(finish(dashboard.record().addChecklistReminder(QStringLiteral("second"), dueAt(early))));
    ASSERT_TRUE(dashboard.record().nextChecklistReminder().has_value());
    EXPECT_EQ(dashboard.record().nextChecklistReminder()->text, QStringLiteral("first"));
}
