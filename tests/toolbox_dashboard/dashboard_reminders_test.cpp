/*
 * Tests how DashboardReminders turns the checklist's due times into one timer and then an alert,
 * with no dashboard page involved. A test creates the reminders over a loaded controller, adds
 * items, calls schedule() and steps time by hand. The clock and the timers are separate:
 * timers->advance() moves the timers alone, while the fixture's advance() moves both.
 */
#include "dashboard_fixture.h"

#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/domain/checklist/checklist_reminder.h"
#include "features/toolbox/presentation/dashboard/dashboard_reminders.h"
#include "features/toolbox/presentation/reminders/checklist_reminder_alert.h"

#include <QLabel>

#include <ostream>

namespace velk::test {
namespace {

using namespace std::chrono_literals;

ChecklistReminder armedReminderAt(const Instant& due)
{
    ChecklistReminder reminder;
    reminder.dueAt = due;
    reminder.minute = 9 * 60;
    reminder.sound = false;
    reminder.enabled = true;
    return reminder;
}

// The reminders alone over a loaded controller, with the window as the alerts' host.
class DashboardRemindersTest : public DashboardTest {
protected:
    // Loading comes first, as reminders work on a loaded record. EXPECT is used because ASSERT
    // needs a function returning void, and this one returns a reference.
    DashboardReminders& createReminders()
    {
        createController();
        finishTask(controller->load());
        EXPECT_TRUE(controller->record().loaded());
        root->show();
        reminders = std::make_unique<DashboardReminders>(controller.get(), root.get(),
                                                         DashboardReminders::Services{clock, timers, {}});
        return *reminders;
    }

    // The due time is relative to the test clock; a negative value makes the reminder overdue.
    void addReminder(const QString& text, qint64 dueInMicros)
    {
        ASSERT_TRUE(finishTask(controller->record().addChecklistReminder(
            text, armedReminderAt(clock->now().addMicroseconds(dueInMicros)))));
    }

    void TearDown() override
    {
        // The reminders hold plain pointers to the controller and the window, so they have to go
        // before the base class tears those down.
        reminders.reset();
        DashboardTest::TearDown();
    }

    std::unique_ptr<DashboardReminders> reminders;
};

// An empty delay means that no timer may be running.
struct TimerCase {
    const char* name;
    qint64 dueInMicros;
    bool resumed;
    std::optional<std::chrono::milliseconds> delay;
};

void PrintTo(const TimerCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReminderTimerTest : public DashboardRemindersTest, public ::testing::WithParamInterface<TimerCase> {};

// One timer to the next due time, in whole milliseconds never short of it.
TEST_P(ReminderTimerTest, OneTimerToTheNextDueTime)
{
    const TimerCase& c = GetParam();
    DashboardReminders& under = createReminders();
    addReminder(QStringLiteral("due"), c.dueInMicros);
    // An hour behind the first, this one must wait its turn and get no timer of its own.
    addReminder(QStringLiteral("later"), c.dueInMicros + 3600LL * 1000000);
    under.setResumed(c.resumed);
    under.schedule();
    // The second call must replace the first timer, not add another.
    under.schedule();
    EXPECT_EQ(timers->nextDue(), c.delay);
    EXPECT_EQ(timers->activeCount(), c.delay ? 1 : 0) << "never more than one";
    EXPECT_EQ(under.timerPending(), c.delay.has_value());
    EXPECT_EQ(under.alert(), nullptr);
}

// 1500 microseconds are 1.5 ms and become 2 ms; a timer of 1 ms would fire 500 microseconds early.
INSTANTIATE_TEST_SUITE_P(Delay, ReminderTimerTest,
                         ::testing::Values(TimerCase{"five minutes ahead", 5LL * 60 * 1000000, true, 5min},
                                           TimerCase{"a part of a millisecond rounds up", 1500, true, 2ms},
                                           TimerCase{"overdue fires at once", -60LL * 1000000, true, 0ms},
                                           TimerCase{"none while not resumed", 5LL * 60 * 1000000, false,
                                                     std::nullopt}));

TEST_F(DashboardRemindersTest, ATimerThatFiresBeforeTheDueTimeWaitsForTheRest)
{
    DashboardReminders& under = createReminders();
    addReminder(QStringLiteral("stand up"), 10LL * 1000000);
    under.schedule();
    // The timers run ahead of the clock: the reminder is not due yet by the clock.
    timers->advance(10s);
    drainEvents();
    EXPECT_EQ(under.alert(), nullptr);
    // By the clock no time has passed, so the whole 10 seconds are armed again.
    EXPECT_EQ(timers->nextDue(), 10s);

    advance(10s);
    ASSERT_NE(under.alert(), nullptr);
    EXPECT_TRUE(under.alert()->isVisible());
    EXPECT_EQ(under.alert()->findChild<QLabel*>(QStringLiteral("toolbox.reminderAlert.text"))->text(),
              QStringLiteral("stand up"));
    EXPECT_FALSE(under.timerPending()) << "no timer while the alert is open";
    // Even an explicit call arms nothing while an alert is open.
    under.schedule();
    EXPECT_FALSE(under.timerPending());
}

TEST_F(DashboardRemindersTest, PausedWhenItFallsDueShowsOnlyOnceResumed)
{
    DashboardReminders& under = createReminders();
    addReminder(QStringLiteral("water the plants"), 60LL * 1000000);
    under.schedule();
    ASSERT_TRUE(under.timerPending());
    under.setResumed(false);
    EXPECT_FALSE(under.timerPending());
    // Passes the due time by a minute while paused.
    advance(2min);
    EXPECT_EQ(under.alert(), nullptr);

    under.setResumed(true);
    // Resuming arms the missed reminder by itself, with no delay, without another call to
    // schedule().
    EXPECT_EQ(timers->nextDue(), 0ms);
    advance(0ms);
    ASSERT_NE(under.alert(), nullptr);
    EXPECT_TRUE(under.alert()->isVisible());
}

} // namespace
} // namespace velk::test
