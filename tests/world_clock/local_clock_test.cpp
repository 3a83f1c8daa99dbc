/*
 * Checks which region and time LocalClock reads for the device or for a chosen place, and when it
 * ticks. Each install() replaces the global ClockServices, so it comes before the LocalClock that
 * is to use them. The holiday calendar arrives through a coroutine, so a test waits for it before
 * it relies on holiday data.
 */
#include "world_clock_support.h"

#include "core/app_services/app_lifecycle.h"
#include "core/system/timer_source.h"
#include "core/time/clock.h"
#include "features/toolbox/application/clock/clock_services.h"
#include "features/toolbox/presentation/clock/local_clock.h"
#include "features/toolbox/presentation/clock/visible_clock.h"

#include <QLabel>

namespace velk::test {
namespace {

using namespace std::chrono_literals;

// Takes the bytes by value because a coroutine keeps its parameters in its frame; a reference
// could dangle once the caller has gone on.
QCoro::Task<WorldClockHolidays> parsedHolidays(QByteArray json)
{
    co_return WorldClockHolidays::parse(json);
}

class LocalClockTest : public ::testing::Test {
protected:
    void SetUp() override { install(QTimeZone("Asia/Shanghai"), u"CN"_qs); }
    void TearDown() override { ClockServices::reset(); }

    // The fixed instant, 01:00 UTC on Monday 2 March 2026, is 09:00 in Shanghai, 10:00 in Tokyo
    // and 02:00 in Paris. The default calendar makes that very day a holiday in CN.
    void
    install(QTimeZone zone, std::optional<QString> country,
            QByteArray holidays = R"({"CN": {"years": [2026], "days": [[20260302, "Test day", "测试日"]]}})")
    {
        clock = std::make_shared<FakeClock>(*Instant::parse(u"2026-03-02T01:00:00Z"), std::move(zone));
        timers = std::make_shared<FakeTimerSource>();
        ClockServices services{clock, timers};
        services.holidays = [holidays] { return parsedHolidays(holidays); };
        services.deviceCountry = [country] { return country; };
        ClockServices::set(std::move(services));
    }

    void advance(std::chrono::milliseconds by)
    {
        // The clock moves first, so that a tick fired by the timers reads the new time and not the
        // old one.
        clock->advance(std::chrono::microseconds(by).count());
        timers->advance(by);
    }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeTimerSource> timers;
};

TEST_F(LocalClockTest, DeviceTimeTakesTheLocaleCountryOnlyOnAMatchingOffset)
{
    struct Case {
        const char* zone;
        std::optional<QString> key;
        QTime time;
    };
    const Case cases[] = {
        {"Asia/Shanghai", u"CN"_qs, QTime(9, 0)},
        {"Asia/Tokyo", std::nullopt, QTime(10, 0)},
    };
    for (const Case& c : cases) {
        install(QTimeZone(QByteArray(c.zone)), u"CN"_qs);
        LocalClock local(std::nullopt, 5s, new QLabel);
        ASSERT_TRUE(waitUntil([&] { return local.calendarLoaded(); }));
        EXPECT_EQ(local.reading().region.holidayKey(), c.key) << c.zone;
        EXPECT_FALSE(local.reading().region.zone());
        EXPECT_EQ(local.reading().time.time, c.time) << c.zone;
        // Both zones are within a Monday's working hours. Only Shanghai keeps the CN key and so
        // finds the test holiday; Tokyo, an hour off, has no key and reads as working.
        EXPECT_EQ(local.reading().region.statusAt(local.reading().time),
                  c.key ? WorkStatus::holiday : WorkStatus::working);
    }
}

TEST_F(LocalClockTest, APlaceWithAKnownZoneGivesItsOwnRegion)
{
    LocalClock local(placeAt(48.86, 2.33, u"Europe/Paris"_qs, u"FR"_qs), 5s, new QLabel);
    EXPECT_EQ(local.reading().region.holidayKey(), u"FR"_qs);
    EXPECT_EQ(local.reading().time.time, QTime(2, 0));
    int changes = 0;
    QObject::connect(&local, &LocalClock::readingChanged, [&] { ++changes; });
    // A place whose zone the database lacks falls back to the device's clock.
    local.setLocation(placeAt(22.57, 88.36, u"Asia/Calcutta"_qs));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(local.reading().region.zone());
    EXPECT_EQ(local.reading().time.time, QTime(9, 0));
    // Setting an equal place again must not signal, so the count stays at 1.
    local.setLocation(placeAt(22.57, 88.36, u"Asia/Calcutta"_qs));
    EXPECT_EQ(changes, 1);
}

TEST_F(LocalClockTest, AFailedCalendarLoadLeavesTheClockRunningWithoutData)
{
    // The calendar is an object keyed by country; an array in its place makes the load fail.
    install(QTimeZone("Asia/Shanghai"), u"CN"_qs, "[]");
    LocalClock local(std::nullopt, 5s, new QLabel);
    drainEvents();
    EXPECT_FALSE(local.calendarLoaded());
    // The key comes from the device's country and offset, not from the calendar, so it outlives
    // the failed load.
    EXPECT_EQ(local.reading().region.holidayKey(), u"CN"_qs);
    EXPECT_FALSE(local.reading().region.hasHolidayData(local.reading().time));
}

TEST_F(LocalClockTest, TicksWhileShownAndShowsTheTimeAtOnceBackInTheForeground)
{
    // Declared before the window, so it is destroyed after the LocalClock that the window owns and
    // that points to it.
    AppLifecycle lifecycle;
    QWidget window;
    auto* local = new LocalClock(std::nullopt, 5s, new QLabel, &window);
    local->clock()->setLifecycle(&lifecycle);
    window.show();
    drainEvents();
    EXPECT_TRUE(local->clock()->ticker()->ticking());
    advance(5s);
    EXPECT_EQ(local->reading().time.time, QTime(9, 0, 5));

    lifecycle.setState(AppLifecycleState::paused);
    EXPECT_FALSE(local->clock()->ticker()->ticking());
    // Three hours pass with the ticker stopped, so the reading stays at 9:00:05. Resuming then
    // gives 12:00:05 without any timer moving.
    advance(3h);
    EXPECT_EQ(local->reading().time.time, QTime(9, 0, 5));
    lifecycle.setState(AppLifecycleState::resumed);
    EXPECT_EQ(local->reading().time.time, QTime(12, 0, 5));

    window.hide();
    EXPECT_FALSE(local->clock()->ticker()->ticking());
}

} // namespace
} // namespace velk::test
