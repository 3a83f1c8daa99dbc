/*
 * Checks the Bluetooth scanner at three levels: the scanner over a fake central and fake timers,
 * the process-wide platform scanner, and the function that turns Qt discovery events into
 * advertisements. In the first group an advertisement enters through the fake central, is filtered
 * and classified by the scanner, and comes out as a reading. Start and stop requests pass through
 * a queue with a five-second limit, so those tests hold the fake's answer, move the clock and then
 * compare the recorded calls. Nothing in that group waits for real time.
 */
#include "bluetooth_finder/fake_ble_central.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include "core/system/on_demand_library.h"
#include "core/system/timer_source.h"
#include "features/toolbox/data/bluetooth_finder_scanner.h"
#include "platform/bluetooth_module/qt_bluetooth_central.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

using namespace std::chrono_literals;
using Kind = BluetoothFinderDeviceKind;

class BluetoothScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The central and the timers must exist before the scanner is built over them. The test
        // keeps its own shared pointers so that it can go on steering both while the scanner uses
        // them.
        central = std::make_shared<FakeBleCentral>();
        timers = std::make_shared<FakeTimerSource>();
        scanner = BluetoothFinderScanner::over(central, timers);
        // There is no context object or queued delivery here, so the lambda runs inside the emit.
        // The tests rely on this: they look at `readings` right after advertise(), without
        // draining events.
        QObject::connect(scanner.get(), &BluetoothFinderScanner::readingReceived,
                         [this](const BluetoothFinderReading& reading) { readings.append(reading); });
    }

    // Firing a timer may only schedule the work that follows it. Draining events afterwards lets
    // waiting coroutines finish, so an assertion after advance() sees the settled state.
    void advance(std::chrono::milliseconds by)
    {
        timers->advance(by);
        drainEvents();
    }

    std::shared_ptr<FakeBleCentral> central;
    std::shared_ptr<FakeTimerSource> timers;
    std::unique_ptr<BluetoothFinderScanner> scanner;
    QList<BluetoothFinderReading> readings;
};

TEST_F(BluetoothScannerTest, StrengthsOutsideTheBluetoothRangeGiveNoReading)
{
    // The accepted range is -127 to 126, both ends included; 127 and -128 are dropped without a
    // signal. Zero counts as a real strength at this level, although the Qt conversion tested
    // further down treats it as not heard.
    const struct {
        int rssi;
        bool read;
    } cases[] = {{127, false}, {126, true}, {-127, true}, {-128, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rssi);
        readings.clear();
        central->advertise(QStringLiteral("AA:BB:CC:DD:EE:FF"), c.rssi);
        ASSERT_EQ(readings.size(), c.read ? 1 : 0);
        if (c.read) {
            EXPECT_EQ(readings.first().rssi, c.rssi);
            EXPECT_EQ(readings.first().id, QStringLiteral("AA:BB:CC:DD:EE:FF"));
        }
    }
}

TEST_F(BluetoothScannerTest, NamesAreTrimmedAndAnAbsentNameStaysAbsent)
{
    // A name made of blanks was still advertised, so it becomes an empty string and not an absent
    // one. Markup is passed on unchanged, which leaves escaping to whoever displays the name.
    const struct {
        std::optional<QString> advertised;
        std::optional<QString> read;
    } cases[] = {
        {QStringLiteral("   "), QString()},
        {QStringLiteral("  Band 5 "), QStringLiteral("Band 5")},
        {std::nullopt, std::nullopt},
        {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
    };
    for (const auto& c : cases) {
        readings.clear();
        central->advertise(QStringLiteral("id"), -60, c.advertised);
        ASSERT_EQ(readings.size(), 1);
        EXPECT_EQ(readings.first().name, c.read);
        if (c.read) {
            // QString compares null and empty as equal, so the comparison above cannot tell them
            // apart. This line pins down that a name that is present is never a null string.
            EXPECT_FALSE(readings.first().name->isNull());
        }
    }
}

TEST_F(BluetoothScannerTest, TheFirstDecidingSixteenBitServiceGivesTheKind)
{
    const QUuid custom(QStringLiteral("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}"));
    const QUuid heartRateLong(QStringLiteral("{0000180d-0000-1000-8000-00805f9b34fb}"));
    // Same base but a 32-bit id: not a 16-bit one.
    const QUuid wideId(QStringLiteral("{0001180d-0000-1000-8000-00805f9b34fb}"));
    // A 16-bit id in its first field, but the last byte is off the base.
    const QUuid offBase(QStringLiteral("{0000180d-0000-1000-8000-00805f9b34fc}"));
    const auto id16 = &bleShortUuid;
    // Services are examined in their advertised order and the first one that decides a kind wins:
    // 0x1812 before 0x180D gives input, the reverse gives heartRate. Ids that decide nothing, such
    // as 0x180F, a custom UUID or a null one, are passed over and do not end the search. A UUID
    // written out in full counts like its short form, but only if every part outside the 16-bit id
    // matches the base.
    const struct {
        QList<QUuid> services;
        Kind kind;
    } cases[] = {
        {{custom, id16(0x180D)}, Kind::heartRate},
        {{id16(0x184E)}, Kind::audio},
        {{id16(0x1850)}, Kind::audio},
        {{id16(0x180F)}, Kind::generic},
        {{}, Kind::generic},
        {{id16(0x1812), id16(0x180D)}, Kind::input},
        {{id16(0x180D), id16(0x1812)}, Kind::heartRate},
        {{id16(0x180F), heartRateLong}, Kind::heartRate},
        {{wideId}, Kind::generic},
        {{offBase}, Kind::generic},
        {{QUuid(), id16(0x1812)}, Kind::input},
    };
    for (const auto& c : cases) {
        readings.clear();
        central->advertise(QStringLiteral("id"), -60, std::nullopt, c.services);
        ASSERT_EQ(readings.size(), 1);
        EXPECT_EQ(readings.first().kind, c.kind) << c.services.size();
    }
}

TEST_F(BluetoothScannerTest, AvailabilityFollowsTheCentralsState)
{
    const struct {
        BleCentralState state;
        BluetoothFinderAvailability availability;
    } cases[] = {
        {BleCentralState::unknown, BluetoothFinderAvailability::initializing},
        {BleCentralState::unsupported, BluetoothFinderAvailability::unsupported},
        {BleCentralState::unauthorized, BluetoothFinderAvailability::denied},
        {BleCentralState::poweredOff, BluetoothFinderAvailability::off},
        {BleCentralState::poweredOn, BluetoothFinderAvailability::ready},
    };
    // The listener is connected before the first state is set, because even the change to
    // `unknown` has to be reported. The five states then give exactly five signals, so neither a
    // duplicate nor a skipped one would pass.
    QList<BluetoothFinderAvailability> changes;
    QObject::connect(scanner.get(), &BluetoothFinderScanner::availabilityChanged,
                     [&changes](BluetoothFinderAvailability a) { changes.append(a); });
    for (const auto& c : cases) {
        central->setState(c.state);
        EXPECT_EQ(scanner->availability(), c.availability);
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last(), c.availability);
    }
    EXPECT_EQ(changes.size(), 5);
}

TEST_F(BluetoothScannerTest, AStopAskedDuringAPendingStartRunsAfterIt)
{
    // With the answer held, the start stays at the head of the queue. The stop asked for next must
    // not reach the central yet, so the first check sees a single recorded call; releasing the
    // answer lets both finish in order.
    central->startAnswer = FakeBleCentral::Answer::hold;
    auto started = startTask(scanner->start());
    auto stopped = startTask(scanner->stop());
    drainEvents();
    EXPECT_EQ(central->calls, QStringList{u"start"_qs});
    central->releaseHeld();
    drainEvents();
    EXPECT_TRUE(started->done && !started->error);
    EXPECT_TRUE(stopped->done && !stopped->error);
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
    EXPECT_FALSE(central->discovering);
}

TEST_F(BluetoothScannerTest, AHungStartFailsAtFiveSecondsAndTheStopBehindItStillRuns)
{
    central->startAnswer = FakeBleCentral::Answer::hold;
    auto started = startTask(scanner->start());
    auto stopped = startTask(scanner->stop());
    // One millisecond short of the limit nothing may have changed. The next step reaches exactly
    // 5000 ms, where the start fails with a timeout and frees the queue, so the waiting stop runs
    // and succeeds within the same advance().
    advance(4999ms);
    EXPECT_FALSE(started->done);
    EXPECT_EQ(central->calls, QStringList{u"start"_qs});
    advance(1ms);
    ASSERT_TRUE(started->done);
    ASSERT_TRUE(started->error);
    EXPECT_THROW(std::rethrow_exception(started->error), BluetoothFinderTimeout);
    EXPECT_TRUE(stopped->done && !stopped->error);
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs}));
}

TEST_F(BluetoothScannerTest, AStartThatCompletesAfterALaterStopIsStoppedAgain)
{
    central->startAnswer = FakeBleCentral::Answer::hold;
    auto started = startTask(scanner->start());
    advance(2s);
    auto stopped = startTask(scanner->stop());
    // This brings the clock to 5 s, counted from the start and not from the stop asked for at 2 s.
    // The caller now has its timeout error, but the central still holds the original request and
    // may answer it later.
    advance(3s);
    ASSERT_TRUE(started->done && started->error);
    ASSERT_TRUE(stopped->done && !stopped->error);
    // The platform finally answers the start at 7 s: discovery must not stay on.
    advance(2s);
    central->releaseHeld();
    drainEvents();
    EXPECT_TRUE(central->calls.endsWith(u"stop"_qs));
    // The calls are start, stop, and one more stop sent because the late answer turned discovery
    // on after a stop had been the last wish. Without that third call the radio would keep
    // scanning with nobody asking for it.
    EXPECT_EQ(central->calls.size(), 3);
    EXPECT_FALSE(central->discovering);
}

TEST_F(BluetoothScannerTest, ALateStartIsKeptWhenAStartWasAskedForLast)
{
    central->startAnswer = FakeBleCentral::Answer::hold;
    auto first = startTask(scanner->start());
    startTask(scanner->stop());
    advance(5s);
    // Only requests made from here on are answered at once; the first start is still held. The new
    // start makes "on" the latest wish, so the late answer released below must not trigger a stop.
    central->startAnswer = FakeBleCentral::Answer::succeed;
    auto second = startTask(scanner->start());
    drainEvents();
    ASSERT_TRUE(second->done && !second->error);
    central->releaseHeld();
    drainEvents();
    // A fourth entry here would mean that the late answer to the first start had cancelled the
    // scan the second start asked for.
    EXPECT_EQ(central->calls, (QStringList{u"start"_qs, u"stop"_qs, u"start"_qs}));
    EXPECT_TRUE(central->discovering);
}

TEST_F(BluetoothScannerTest, TheCentralsFailuresReachTheCaller)
{
    central->startAnswer = FakeBleCentral::Answer::fail;
    // A failure from the central comes through with its own type, not turned into a timeout. It
    // must also release the queue, or the next start would wait forever behind it.
    auto started = runTask(scanner->start());
    ASSERT_TRUE(started.done);
    EXPECT_THROW(std::rethrow_exception(started.error), BleCentralError);
    // The queue goes on.
    central->startAnswer = FakeBleCentral::Answer::succeed;
    EXPECT_TRUE(completes(scanner->start()));

    EXPECT_FALSE(scanner->canRequestPermission());
    // Where permission cannot be requested, asking ends in an error instead of a silent success,
    // so callers should look at canRequestPermission() first.
    auto asked = runTask(scanner->requestPermission());
    EXPECT_TRUE(asked.error);
}

TEST(BluetoothScannerPlatform, ForPlatformGivesOneScannerAndNeverHangs)
{
    BluetoothFinderScanner* first = BluetoothFinderScanner::forPlatform();
    ASSERT_TRUE(first);
    // Repeated calls return the same object, so callers share its state and must not delete it.
    EXPECT_EQ(BluetoothFinderScanner::forPlatform(), first);
    EXPECT_FALSE(first->canRequestPermission());
    // Whatever this machine has, asking answers.
    const BluetoothFinderAvailability availability = first->availability();
    // A start is tried only where scanning is unsupported, so running the test does not switch on
    // discovery on a machine that has an adapter. There the start has to finish with an error
    // rather than stay pending.
    if (availability == BluetoothFinderAvailability::unsupported) {
        const auto started = runTask(first->start());
        ASSERT_TRUE(started.done);
        EXPECT_TRUE(started.error);
    }
}

// Qt Bluetooth's side of the central, reached as the application reaches it.
decltype(&::velk_bluetooth_advertisement_of) bluetoothAdvertisementOf()
{
#if defined(Q_OS_LINUX)
    // On Linux the function is found by name in a module opened at run time. Using it only inside
    // decltype takes its type without needing the symbol at link time. The cast is unchecked, so
    // the exported name and the declared signature have to stay in step; a failed lookup is caught
    // by the null check in the test.
    return reinterpret_cast<decltype(&::velk_bluetooth_advertisement_of)>(velk::onDemandSymbol(
        velk::openOnDemandModule("libvelk_bluetooth_module.so"), "velk_bluetooth_advertisement_of"));
#else
    return &::velk_bluetooth_advertisement_of;
#endif
}

TEST(BluetoothQtCentral, DiscoveryEventsBecomeAdvertisements)
{
    const auto advertisementOf = bluetoothAdvertisementOf();
    ASSERT_NE(advertisementOf, nullptr);
    const QBluetoothAddress address(QStringLiteral("AA:BB:CC:DD:EE:FF"));
    // A strength of 0 means the device was not heard, and then the output is not examined. A name
    // that is just the address written with dashes counts as no name, as does an empty one. Blanks
    // go through untouched, since trimming is the scanner's job.
    const struct {
        QString name;
        qint16 rssi;
        bool heard;
        std::optional<QString> localName;
    } cases[] = {
        {QStringLiteral("Band"), -60, true, QStringLiteral("Band")},
        {QStringLiteral("Band"), 0, false, std::nullopt},
        {QStringLiteral("AA-BB-CC-DD-EE-FF"), -60, true, std::nullopt},
        {QString(), -60, true, std::nullopt},
        {QStringLiteral("   "), -70, true, QStringLiteral("   ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QBluetoothDeviceInfo info(address, c.name, 0);
        info.setRssi(c.rssi);
        info.setServiceUuids({QBluetoothUuid(quint16(0x180D))});
        QtBluetoothAdvertisement advertisement;
        // The return value says whether the advertisement was filled in, so the fields are read
        // only after it has been checked.
        ASSERT_EQ(advertisementOf(&info, &advertisement), c.heard);
        if (!c.heard)
            continue;
        EXPECT_EQ(advertisement.peerId, QStringLiteral("AA:BB:CC:DD:EE:FF"));
        EXPECT_EQ(advertisement.rssi, c.rssi);
        EXPECT_EQ(advertisement.localName, c.localName);
        EXPECT_EQ(advertisement.serviceUuids, QList<QUuid>{bleShortUuid(0x180D)});
    }
}

} // namespace
} // namespace velk::test
