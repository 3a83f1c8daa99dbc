#include "tools_fixture.h"

#include "core/app_services/app_lifecycle.h"
#include "features/toolbox/application/clock/visible_clock_ticker.h"
#include "features/toolbox/presentation/clock/visible_clock.h"

#include <QLabel>

namespace velk::test {
namespace {

using namespace std::chrono_literals;

class VisibleClockTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(Instant::parse(QStringLiteral("2026-03-02T09:00:00.000Z")).value());
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();

    // Moves the wall clock and the timers together, one step at a time.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds step = 100ms)
    {
        for (auto done = 0ms; done < by; done += step) {
            clock->advance(std::chrono::microseconds(step).count());
            timers->advance(step);
        }
    }
};

TEST_F(VisibleClockTest, TicksOnlyWhileShownForegroundAndEnabled)
{
    VisibleClockTicker ticker(clock, timers);
    int ticks = 0;
    QObject::connect(&ticker, &VisibleClockTicker::nowChanged, [&] { ++ticks; });
    ticker.configure(1s, true, std::nullopt);
    EXPECT_FALSE(ticker.ticking()); // not shown yet
    ticker.setTickersEnabled(true);
    EXPECT_TRUE(ticker.ticking());
    const Instant created = ticker.now();
    advance(3s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(ticker.now().microsecondsSince(created), 3'000'000);

    ticker.setResumed(false);
    EXPECT_FALSE(ticker.ticking());
    advance(5s);
    EXPECT_EQ(ticks, 3);
    ticker.setResumed(true);
    // Back in the foreground the current time shows at once, not an interval later.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(ticker.now().microsecondsSince(created), 8'000'000);
    advance(1s);
    EXPECT_EQ(ticks, 5);

    ticker.setTickersEnabled(false);
    EXPECT_FALSE(ticker.ticking());
    ticker.setTickersEnabled(true);
    ticker.configure(1s, false, std::nullopt);
    EXPECT_FALSE(ticker.ticking());
}

TEST_F(VisibleClockTest, WholeMinuteIntervalsTickOnTheMinute)
{
    // 09:00:20.500: the first tick on showing, the next at 09:01:00, never in between.
    advance(20500ms, 500ms);
    VisibleClockTicker ticker(clock, timers);
    std::vector<qint64> ticksAt;
    QObject::connect(&ticker, &VisibleClockTicker::nowChanged,
                     [&] { ticksAt.push_back(ticker.now().millisecondsSinceEpoch() % 3'600'000); });
    ticker.configure(60s, true, std::nullopt);
    ticker.setTickersEnabled(true);
    advance(39500ms - 100ms);
    EXPECT_TRUE(ticksAt.empty()) << "ticked before the minute";
    advance(100ms);
    ASSERT_EQ(ticksAt.size(), 1u);
    EXPECT_EQ(ticksAt.back(), 60'000); // 09:01:00.000
    advance(59s);
    EXPECT_EQ(ticksAt.size(), 1u);
    advance(1s);
    ASSERT_EQ(ticksAt.size(), 2u);
    EXPECT_EQ(ticksAt.back(), 120'000);
    EXPECT_TRUE(ticker.ticking());

    // Hidden, nothing is armed; shown again, it reads the time at once and waits for the minute.
    ticker.setTickersEnabled(false);
    EXPECT_EQ(timers->activeCount(), 0);
    advance(30s);
    ticker.setTickersEnabled(true);
    EXPECT_EQ(ticksAt.size(), 3u);
    EXPECT_EQ(ticksAt.back(), 150'000);
    advance(30s);
    EXPECT_EQ(ticksAt.size(), 4u);
    EXPECT_EQ(ticksAt.back(), 180'000);

    // A stop instant ends the minute ticks as it ends periodic ones.
    ticker.configure(60s, true, clock->now().addMicroseconds(60'000'000));
    advance(3min);
    EXPECT_FALSE(ticker.ticking());
    EXPECT_EQ(timers->activeCount(), 0);
}

TEST_F(VisibleClockTest, DisabledClockKeepsItsCreationTime)
{
    VisibleClockTicker ticker(clock, timers);
    const Instant created = ticker.now();
    ticker.setTickersEnabled(true);
    advance(3s);
    EXPECT_EQ(ticker.now(), created);
    EXPECT_EQ(timers->activeCount(), 0);
}

TEST_F(VisibleClockTest, StopsAtTheStopInstant)
{
    VisibleClockTicker ticker(clock, timers);
    int ticks = 0;
    QObject::connect(&ticker, &VisibleClockTicker::nowChanged, [&] { ++ticks; });
    const Instant stop = clock->now().addMicroseconds(10'000'000);
    ticker.setTickersEnabled(true);
    ticker.configure(1s, true, stop);
    advance(15s);
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(ticker.ticking());
    EXPECT_FALSE(ticker.now() < stop);
}

TEST_F(VisibleClockTest, SameConfigurationKeepsThePhaseAnotherRestarts)
{
    VisibleClockTicker ticker(clock, timers);
    int ticks = 0;
    QObject::connect(&ticker, &VisibleClockTicker::nowChanged, [&] { ++ticks; });
    ticker.setTickersEnabled(true);
    ticker.configure(40ms, true, std::nullopt);
    advance(20ms, 10ms);
    ticker.configure(40ms, true, std::nullopt);
    advance(20ms, 10ms);
    EXPECT_EQ(ticks, 1); // the phase survived the same configuration
    // A new interval restarts the timer without reading the time: the shown time moves on at
    // the first tick of the new interval.
    ticker.configure(1s, true, std::nullopt);
    EXPECT_EQ(ticks, 1);
    advance(900ms, 10ms);
    EXPECT_EQ(ticks, 1);
    advance(100ms, 10ms);
    EXPECT_EQ(ticks, 2);
}

TEST_F(VisibleClockTest, ViewFollowsVisibilityAndLifecycle)
{
    ClockServices::set({clock, timers});
    AppLifecycle lifecycle;
    QWidget window;
    auto* view = new VisibleClock(
        [](QWidget* parent, VisibleClockTicker* ticker) {
            auto* label = new QLabel(ticker->now().toIsoString(), parent);
            QObject::connect(ticker, &VisibleClockTicker::nowChanged, label,
                             [label, ticker] { label->setText(ticker->now().toIsoString()); });
            return label;
        },
        1s, true, std::nullopt, &window);
    view->setLifecycle(&lifecycle);
    EXPECT_FALSE(view->ticker()->ticking());
    window.show();
    drainEvents();
    EXPECT_TRUE(view->ticker()->ticking());
    const QString before = static_cast<QLabel*>(view->content())->text();
    advance(1s);
    EXPECT_NE(static_cast<QLabel*>(view->content())->text(), before);

    // Another window having the focus leaves this one in view: the clock keeps ticking. It stops
    // only while the window is hidden (minimised) or the application paused.
    const struct {
        AppLifecycleState state;
        bool ticking;
    } states[] = {{AppLifecycleState::inactive, true},
                  {AppLifecycleState::hidden, false},
                  {AppLifecycleState::inactive, true},
                  {AppLifecycleState::paused, false},
                  {AppLifecycleState::resumed, true}};
    for (const auto& step : states) {
        lifecycle.setState(step.state);
        EXPECT_EQ(view->ticker()->ticking(), step.ticking) << int(step.state);
    }
    lifecycle.setState(AppLifecycleState::inactive);
    const QString inactiveBefore = static_cast<QLabel*>(view->content())->text();
    advance(1s);
    EXPECT_NE(static_cast<QLabel*>(view->content())->text(), inactiveBefore);
    lifecycle.setState(AppLifecycleState::resumed);
    window.hide();
    EXPECT_FALSE(view->ticker()->ticking());
    ClockServices::reset();
}

} // namespace
} // namespace velk::test
