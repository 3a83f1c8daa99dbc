/*
 * Exercises the timer sources, the random sources and, on Linux only, the loading of modules on
 * demand. The fake timer tests move time by hand with advance(), so they check exact firing order,
 * while the Qt timer test waits on a real event loop. The module tests go from finding a file,
 * through comparing it with what its name requires, to opening it and looking up symbols. The
 * missing-module handler is state shared by the whole process, so its test clears it first and
 * leaves a harmless one behind.
 */
#include "core/system/on_demand_library.h"
#include "core/system/secure_random.h"
#include "core/system/timer_source.h"

#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace velk;
using namespace std::chrono_literals;

TEST(FakeTimerSource, FiresDueTimersInOrderOfTime)
{
    FakeTimerSource timers;
    QStringList fired;
    auto late = timers.startSingleShot(300ms, [&] { fired << "late"; });
    // The label is the time seen inside the callback: the first run gives "tick100", so elapsed()
    // stands at the due time there, not at the end of the advance.
    auto tick =
        timers.startPeriodic(100ms, [&] { fired << QString("tick%1").arg(timers.elapsed().count()); });
    // Kept outside the callback because dropping a handle cancels its timer; a local one would
    // never fire.
    std::unique_ptr<TimerHandle> nested;
    auto early = timers.startSingleShot(150ms, [&] {
        fired << "early";
        // Started at 150ms, it falls due at 160ms, within the same advance and ahead of the tick
        // at 200ms.
        nested = timers.startSingleShot(10ms, [&] { fired << "nested"; });
    });
    EXPECT_EQ(timers.nextDue(), 100ms);
    timers.advance(250ms);
    EXPECT_EQ(fired, QStringList({"tick100", "early", "nested", "tick200"}));
    EXPECT_FALSE(early->isActive());
    EXPECT_TRUE(late->isActive());

    // Without this, ticks would go on past 300ms and "late" would not be the last entry.
    tick->cancel();
    timers.advance(1000ms);
    EXPECT_EQ(fired.last(), "late");
    EXPECT_EQ(timers.activeCount(), 0);
    // The clock moves by the full 250 + 1000, although the last timer fired at 300ms.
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
    // Declared before it is assigned so that the callback can capture it by reference and reset
    // it.
    std::unique_ptr<TimerHandle> periodic;
    periodic = timers.startPeriodic(1ms, [&] {
        if (++repeated == 3)
            periodic.reset(); // cancelling from inside its own callback is fine
    });
    ASSERT_TRUE(velk::test::waitUntil([&] { return once == 1 && repeated == 3; }));
    // Gives a surplus firing the chance to show before the counts are checked again.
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
    // The scripted values come back in order, and both lie below the bound of 6.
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

// A damaged installation: a truncated module faulted inside the dynamic loader (SIGBUS) on every
// start. A file that is not the module the build made is missing, and never loaded.
TEST(OnDemandModule, AModuleThatDiffersFromTheBuildIsMissingAndNotLoaded)
{
    const char* name = "libvelk_network_module.so";
    const std::string installed = velk::findOnDemandModule(name);
    ASSERT_FALSE(installed.empty());
    EXPECT_TRUE(velk::onDemandModuleIntact(installed, name));
    EXPECT_NE(velk::openOnDemandModuleFile(installed, name), nullptr);
    // The same undamaged file fails under another module's name, so the check is tied to the name.
    EXPECT_FALSE(velk::onDemandModuleIntact(installed, "libvelk_zxing_module.so"));
    EXPECT_TRUE(velk::findOnDemandModule("libvelk_no_such_module.so").empty());

    QFile original(QString::fromStdString(installed));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The header case flips one bit of byte 40 and keeps the length, so comparing sizes alone
    // would miss it; the last case keeps every original byte and only adds one.
    const struct {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"cut in half", bytes.left(bytes.size() / 2)},
        {"cut by one byte", bytes.left(bytes.size() - 1)},
        {"cut inside the header", bytes.left(40)},
        {"empty", QByteArray()},
        {"its header changed", QByteArray(bytes).replace(40, 1, QByteArray(1, char(bytes[40] ^ 1)))},
        {"one byte longer", bytes + '\0'},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QString::fromLatin1(c.what).replace(u' ', u'_'));
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(c.bytes), c.bytes.size());
        // Closing flushes the buffered bytes, so the checks below read the complete copy from
        // disk.
        copy.close();
        EXPECT_FALSE(velk::onDemandModuleIntact(path.toStdString(), name));
        EXPECT_EQ(velk::openOnDemandModuleFile(path.toStdString(), name), nullptr);
    }
}

TEST(OnDemandModule, AMissingModuleIsReportedToTheHandlerSetBeforeOrAfter)
{
    int shown = 0;
    velk::setMissingModuleHandler({});
    velk::reportMissingModule();
    velk::reportMissingModule();
    // Reports made before the handler was set reach it once, when it is set.
    velk::setMissingModuleHandler([&shown] { ++shown; });
    EXPECT_EQ(shown, 1);
    velk::reportMissingModule();
    EXPECT_EQ(shown, 2);
    velk::setMissingModuleHandler({});
    velk::reportMissingModule();
    EXPECT_EQ(shown, 2);
    // The report made while no handler was set is still pending; this empty handler takes it, so
    // it can't reach one set later.
    velk::setMissingModuleHandler([] {});
}
#endif
