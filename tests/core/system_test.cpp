#include "core/system/on_demand_library.h"
#include "core/system/secure_random.h"
#include "core/system/timer_source.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace std::chrono_literals;

TEST(FakeTimerSource, FiresDueTimersInOrderOfTime)
{
    FakeTimerSource timers;
    QStringList fired;
    auto late = timers.startSingleShot(300ms, [&] { fired << "late"; });
    auto tick =
        timers.startPeriodic(100ms, [&] { fired << QString("tick%1").arg(timers.elapsed().count()); });
    std::unique_ptr<TimerHandle> nested;
    auto early = timers.startSingleShot(150ms, [&] {
        fired << "early";
        nested = timers.startSingleShot(10ms, [&] { fired << "nested"; });
    });
    EXPECT_EQ(timers.nextDue(), 100ms);
    timers.advance(250ms);
    EXPECT_EQ(fired, QStringList({"tick100", "early", "nested", "tick200"}));
    EXPECT_FALSE(early->isActive());
    EXPECT_TRUE(late->isActive());

    tick->cancel();
    timers.advance(1000ms);
    EXPECT_EQ(fired.last(), "late");
    EXPECT_EQ(timers.activeCount(), 0);
    EXPECT_EQ(timers.elapsed(), 1250ms);
}

TEST(FakeTimerSource, DestroyingTheHandleCancels)
{
    FakeTimerSource timers;
    int calls = 0;
    timers.startSingleShot(10ms, [&] { ++calls; }); // handle dropped at once
    timers.advance(20ms);
    EXPECT_EQ(calls, 0);
}

TEST(QtTimerSource, SingleShotAndPeriodicRunOnTheEventLoop)
{
    QtTimerSource timers;
    int once = 0;
    int repeated = 0;
    auto single = timers.startSingleShot(1ms, [&] { ++once; });
    std::unique_ptr<TimerHandle> periodic;
    periodic = timers.startPeriodic(1ms, [&] {
        if (++repeated == 3)
            periodic.reset(); // cancelling from inside its own callback is fine
    });
    ASSERT_TRUE(velk::test::waitUntil([&] { return once == 1 && repeated == 3; }));
    velk::test::drainEvents();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
    EXPECT_FALSE(single->isActive());
}

TEST(SecureRandom, DrawsWithinBounds)
{
    SecureRandom& random = systemSecureRandom();
    for (int i = 0; i < 1000; ++i) {
        const quint32 face = random.bounded(6);
        EXPECT_LT(face, 6u);
        const double d = random.nextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    EXPECT_EQ(random.bytes(16).size(), 16);
    ScriptedRandom scripted({2, 5});
    EXPECT_EQ(scripted.bounded(6), 2u);
    EXPECT_EQ(scripted.bounded(6), 5u);
}

#if defined(Q_OS_LINUX)
// The QR reader is a module beside the program's libraries; a name that is not there loads nothing.
TEST(OnDemandModule, LoadsTheApplicationsOwnModuleAndNothingElse)
{
    void* module = velk::openOnDemandModule("libvelk_zxing_module.so");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(velk::onDemandSymbol(module, "velk_read_qr_codes"), nullptr);
    EXPECT_EQ(velk::onDemandSymbol(module, "no_such_function"), nullptr);
    EXPECT_EQ(velk::openOnDemandModule("libvelk_no_such_module.so"), nullptr);
    EXPECT_EQ(velk::onDemandSymbol(nullptr, "velk_read_qr_codes"), nullptr);
}
#endif
