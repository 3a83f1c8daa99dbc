/*
 * Drives the countdown, dice, stopwatch, calculator and world clock of one controller and checks
 * their state together with usage counts, notifications and stored text. The countdown follows the
 * settable clock and the stopwatch the monotonic source, so each test steps the one its tool
 * reads. Calls that must have no effect are checked by comparing state, and in places the
 * notification count, before and after. Tests that leave work queued let it run through
 * drainEvents before they end.
 */
#include "controller_fixture.h"
#include "features/toolbox/application/calculator_state.h"
#include "features/toolbox/application/countdown_state.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/application/dice_state.h"
#include "features/toolbox/application/stopwatch_state.h"

#include <limits>

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {
using Duration = CountdownState::Duration;
}

TEST_F(ControllerTest, CountdownPausesResumesAndStartsAgainAfterItsEnd)
{
    auto& dashboard = createLoaded();
    dashboard.countdown().setTimer(5min);
    EXPECT_EQ(dashboard.countdown().timeRemaining(clock->now()), Duration(5min));

    dashboard.countdown().toggleTimer();
    ASSERT_TRUE(dashboard.countdown().timerEndsAt().has_value());
    advance(2min);
    // Pausing two minutes into a five minute timer drops the end time and keeps the rest as a
    // length: 5 - 2 = 3 minutes.
    dashboard.countdown().toggleTimer();
    EXPECT_FALSE(dashboard.countdown().timerEndsAt().has_value());
    EXPECT_EQ(dashboard.countdown().timerRemaining(), Duration(3min));

    dashboard.countdown().toggleTimer();
    ASSERT_TRUE(dashboard.countdown().timerEndsAt().has_value());
    EXPECT_EQ(dashboard.countdown().timeRemaining(clock->now()), Duration(3min));
    // Four minutes pass with three left. The remaining time stops at zero and does not become
    // minus one minute.
    advance(4min);
    EXPECT_EQ(dashboard.countdown().timeRemaining(clock->now()), Duration::zero());
    // The end time is still set but has passed, so this toggle is not taken as a pause. It starts
    // again with the full five minutes that were set, not with the three of the last run.
    dashboard.countdown().toggleTimer();
    ASSERT_TRUE(dashboard.countdown().timerEndsAt().has_value());
    EXPECT_EQ(dashboard.countdown().timeRemaining(clock->now()), Duration(5min));
    // Of the four toggles, the start, the resume and the restart count as use. The pause does not.
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::countdown), 3);
    drainEvents(20);
}

TEST_F(ControllerTest, CountdownToAPastTargetShowsZeroAndDoesNotStart)
{
    auto& dashboard = createLoaded();
    dashboard.countdown().prepareCountdownTo(clock->now().addMicroseconds(-1000000));
    EXPECT_EQ(dashboard.countdown().timeRemaining(clock->now()), Duration::zero());
    // Taken after the preparation, which may notify by itself, so that the comparison covers the
    // toggle alone.
    const int before = notifications;
    dashboard.countdown().toggleTimer();
    EXPECT_FALSE(dashboard.countdown().timerEndsAt().has_value());
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::countdown, 0), 0);

    // The clock stands still between preparing and starting, so now plus the remaining 90 seconds
    // is the target exactly.
    const Instant target = clock->now().addMicroseconds(90 * 1000000LL);
    dashboard.countdown().prepareCountdownTo(target);
    EXPECT_EQ(dashboard.countdown().timerRemaining(), Duration(90s));
    dashboard.countdown().toggleTimer();
    EXPECT_EQ(dashboard.countdown().timerEndsAt(), std::optional<Instant>(target));
    drainEvents(20);
}

TEST_F(ControllerTest, ElevenRollsKeepTheTenNewestNewestFirst)
{
    auto& dashboard = createLoaded();
    // Roll i throws i dice, so the number of values tells the rolls apart: i = 3 gives "3d6". The
    // eleventh is held at ten dice and has the same size as the tenth.
    for (int i = 1; i <= 11; ++i)
        dashboard.dice().roll(DiceSetup::tryParse(QStringLiteral("%1d6").arg(i > 10 ? 10 : i)));
    ASSERT_EQ(dashboard.dice().diceRolls().size(), 10);
    // The newest roll is the one of ten dice; the first roll (one die) fell off.
    EXPECT_EQ(dashboard.dice().diceRolls().first().values().size(), 10);
    // Eleven rolls less the one dropped leave the second roll, with two dice, as the oldest.
    EXPECT_EQ(dashboard.dice().diceRolls().last().values().size(), 2);
    // Usage counts each roll and is not limited by the length of the kept list.
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::dice), 11);
    drainEvents(20);
}

TEST_F(ControllerTest, RollDoesNothingBeforeLoading)
{
    // Created but not loaded, the state in which a roll must be ignored.
    auto& dashboard = create();
    dashboard.dice().roll();
    EXPECT_TRUE(dashboard.dice().diceRolls().isEmpty());
}

TEST_F(ControllerTest, LapSplitsAreEachTotalMinusTheOneBelow)
{
    auto& dashboard = createLoaded();
    // A lap needs a started stopwatch, so this one adds nothing.
    dashboard.stopwatch().addLap();
    EXPECT_TRUE(dashboard.stopwatch().stopwatchLaps().isEmpty());

    dashboard.stopwatch().toggleStopwatch();
    monotonic->advance(3s);
    dashboard.stopwatch().addLap();
    monotonic->advance(5s);
    dashboard.stopwatch().addLap();
    monotonic->advance(2s);
    dashboard.stopwatch().addLap();

    // The laps come newest first. Steps of 3, 5 and 2 seconds give totals of 10, 8 and 3, and so
    // splits of 10 - 8 = 2, 8 - 3 = 5 and, for the oldest, its own total of 3.
    const auto& laps = dashboard.stopwatch().stopwatchLaps();
    ASSERT_EQ(laps.size(), 3);
    EXPECT_EQ(laps.at(0).total(), Duration(10s));
    EXPECT_EQ(laps.at(1).total(), Duration(8s));
    EXPECT_EQ(laps.at(2).total(), Duration(3s));
    // Stops before the last lap, which has no lap below it to subtract.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(laps.at(i).split(), laps.at(i).total() - laps.at(i + 1).total());
    EXPECT_EQ(laps.at(2).split(), Duration(3s));

    // A stopped session continues from the measured time.
    dashboard.stopwatch().toggleStopwatch();
    EXPECT_TRUE(dashboard.stopwatch().hasStoppedStopwatchSession());
    // The hour passes while the stopwatch is stopped and is not measured, so the elapsed time
    // stays at 10 seconds.
    monotonic->advance(1h);
    EXPECT_EQ(dashboard.stopwatch().stopwatchElapsed(), Duration(10s));
    dashboard.stopwatch().clearStopwatchHistory();
    EXPECT_TRUE(dashboard.stopwatch().stopwatchLaps().isEmpty());
    dashboard.stopwatch().resetStopwatch();
    EXPECT_FALSE(dashboard.stopwatch().hasStoppedStopwatchSession());
    EXPECT_EQ(dashboard.stopwatch().stopwatchElapsed(), Duration::zero());
    drainEvents(20);
}

TEST_F(ControllerTest, CalculatorKeepsTheAnswerAndTheMemory)
{
    auto& dashboard = createLoaded();
    auto write = runTask(dashboard.calculator().calculate(QStringLiteral("128 + 64")));
    EXPECT_FALSE(write.error);
    EXPECT_EQ(dashboard.calculator().calculatorAnswer(), std::optional<double>(192));
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::calculator), 1);
    ASSERT_TRUE(preferences->string(QStringLiteral("velk.toolbox.calculator.history.v1")).has_value());
    // The time in the entry is the start time the fixture gave the clock, which this test does not
    // move. The value is written with a decimal point even when it is whole.
    EXPECT_TRUE(
        preferences->string(QStringLiteral("velk.toolbox.calculator.history.v1"))
            ->startsWith(QStringLiteral(
                R"([{"expression":"128 + 64","value":192.0,"angle":"degrees","at":"2026-03-02T09:00:00.000Z"}])")));

    // ans stands for the last answer, so this is 192 * 2. The preview does not become the answer
    // itself, which is still 192 further down.
    EXPECT_EQ(dashboard.calculator().previewCalculation(QStringLiteral("ans * 2")),
              std::optional<double>(384));
    // A failed calculation can be looked up with its error but does not replace the last good
    // answer.
    runTask(dashboard.calculator().calculate(QStringLiteral("1/0")));
    ASSERT_TRUE(dashboard.calculator().calculationFor(QStringLiteral("1/0")).has_value());
    EXPECT_TRUE(dashboard.calculator().calculationFor(QStringLiteral("1/0"))->error.has_value());
    EXPECT_EQ(dashboard.calculator().calculatorAnswer(), std::optional<double>(192));
    // An expression that was not calculated has no result to look up.
    EXPECT_FALSE(dashboard.calculator().calculationFor(QStringLiteral("2")).has_value());

    // Adding the largest double to itself overflows to infinity. The second addition must be
    // refused, with the memory unchanged and no notification sent.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_TRUE(dashboard.calculator().addToCalculatorMemory(largest));
    const int before = notifications;
    EXPECT_FALSE(dashboard.calculator().addToCalculatorMemory(largest));
    EXPECT_EQ(dashboard.calculator().calculatorMemory(), std::optional<double>(largest));
    EXPECT_EQ(notifications, before);
    dashboard.calculator().clearCalculatorMemory();
    EXPECT_FALSE(dashboard.calculator().calculatorMemory().has_value());
    drainEvents(20);
}

TEST_F(ControllerTest, ClockCitiesChangeOnlyInsideTheFourSlots)
{
    auto& dashboard = createLoaded();
    // Slot 2 already holds this city by default, so setting it again is neither a change nor a
    // use.
    dashboard.record().setClockCity(2, WorldClockCity::tokyo);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::worldClock, 0), 0);

    // The slots run from 0 to 3. These two indexes lie just outside either end and have to be
    // ignored.
    dashboard.record().setClockCity(4, WorldClockCity::paris);
    dashboard.record().setClockCity(-1, WorldClockCity::paris);
    EXPECT_EQ(dashboard.record().clockZones(), defaultClockCities());
    EXPECT_EQ(notifications, 0);

    dashboard.record().setClockCity(0, WorldClockCity::paris);
    EXPECT_EQ(dashboard.record().clockZones().first(), WorldClockCity::paris);
    EXPECT_EQ(dashboard.record().usage().value(DashboardTool::worldClock), 1);
    // The change shows in the record at once, but the save runs later and has to be waited for.
    // The city is stored by its time zone name.
    ASSERT_TRUE(waitUntil(
        [&] { return stored()[u"clockZones"].at(0).asString() == QStringLiteral("Europe/Paris"); }));
}
