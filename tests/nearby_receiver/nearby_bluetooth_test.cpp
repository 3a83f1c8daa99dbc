/*
 * Drives the Bluetooth receiver through a fake GATT peripheral, with timers and a clock that the
 * tests move by hand, so limits of many seconds are checked without waiting for them. A central
 * writes a header with the request's length, then fragments; the write that completes the length
 * is answered with the handler's outcome, and the reply is then fetched by reads. BleRig holds the
 * peripheral, clock and handler settings for the tests about exchanges, while the tests about
 * starting and waiting build their own fakes. Answers come through the event loop, so a test has
 * to wait or drain events before it looks at one.
 */
#include "core/json/json_value.h"
#include "core/system/timer_source.h"
#include "features/product_discovery/application/nearby/nearby_bluetooth_receiver.h"
#include "features/product_discovery/application/nearby/nearby_development_host.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "nearby_receiver_support.h"
#include "platform/in_memory_preferences_store.h"
#include "support/fake_gatt_peripheral.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

const QString serviceText = QStringLiteral("6f0c3e52-1a2b-4c3d-8e9f-0a1b2c3d4e5f");
// Also serves as a prefix: the test with five centrals appends a digit to it to get distinct
// names.
const QString phone = QStringLiteral("AA:BB:CC:DD:EE:01");

// The length goes high byte first after a zero byte: 91 gives 00 00 5b and 16384 gives 00 40 00.
QByteArray header(int length)
{
    return QByteArray(1, '\0') + char(length >> 8) + char(length & 0xff);
}

// The marker byte takes one place in the value, so 19 request bytes make a write of 20.
QByteArray fragment(const QByteArray& bytes)
{
    return QByteArray(1, '\x01') + bytes;
}

// The receiver a start gave; a failed start fails the test.
std::unique_ptr<NearbyBluetoothReceiver>
startedReceiver(QCoro::Task<std::unique_ptr<NearbyBluetoothReceiver>> start)
{
    auto outcome = startTask(std::move(start));
    waitUntil([&] { return outcome->done; });
    // The wait can end without the task being done, so that is checked before the value is
    // touched. A throw is used because gtest's ASSERT macros can't leave a function that returns a
    // value.
    if (!outcome->done || outcome->error || !outcome->value)
        throw std::runtime_error("the receiver did not start: " + errorMessage(outcome->error));
    return std::move(*outcome->value);
}

// A receiver on the fake peripheral with a hand-moved clock and a handler that echoes a reply
// of `replySize` bytes, or fails.
struct BleRig {
    // Members are destroyed in reverse order, so the receiver, declared last, goes before the
    // peripheral, the timers and the clock value it was started with.
    FakeGattPeripheral peripheral;
    FakeTimerSource timers;
    std::chrono::milliseconds now{1000};
    QList<QByteArray> requests;
    bool failing = false;
    int replySize = 5;
    std::unique_ptr<NearbyBluetoothReceiver> receiver;

    explicit BleRig(NearbyBluetoothReceiver::Handler handler = {})
    {
        // The handler reads `failing` and `replySize` at each request, so a test can change them
        // between two requests on the same rig. It captures the rig's address, so the rig must
        // stay where it was built.
        if (!handler)
            handler = [this](QByteArray request) -> QCoro::Task<QByteArray> {
                // Recorded before the failure check, so a request whose handling fails is in the
                // list too.
                requests.append(request);
                if (failing)
                    throw NearbyFormatError(QStringLiteral("Unknown nearby operation"));
                co_return QByteArray(replySize, 'r');
            };
        // The clock is passed as a function that reads `now` at each call; adding to `now`
        // therefore ages the exchanges already open.
        receiver = startedReceiver(NearbyBluetoothReceiver::start(peripheral, serviceText, std::move(handler),
                                                                  timers, [this] { return now; }));
    }

    // The answer a write got, once it came.
    std::optional<FakeGattPeripheral::Answer> write(const QString& central, const QByteArray& value,
                                                    int offset = 0)
    {
        // The peripheral hands back an id at once and the answer is looked up under it later. If
        // none comes before the wait ends, the result is empty.
        const quint64 id = peripheral.write(central, value, offset);
        waitUntil([&] { return peripheral.answer(id).has_value(); });
        return peripheral.answer(id);
    }
    quint8 writeCode(const QString& central, const QByteArray& value, int offset = 0)
    {
        const auto answer = write(central, value, offset);
        // 0xff stands for no answer, so a missing one fails the comparison with an expected code
        // instead of passing for success.
        return answer ? answer->code : 0xff;
    }
    std::optional<FakeGattPeripheral::Answer> read(const QString& central, int offset = 0)
    {
        const quint64 id = peripheral.read(central, offset);
        waitUntil([&] { return peripheral.answer(id).has_value(); });
        return peripheral.answer(id);
    }
    // Header, then the request in fragments of at most 19 bytes; the last write's code.
    quint8 send(const QString& central, const QByteArray& request)
    {
        // EXPECT is used since this function returns a value. A new header also replaces whatever
        // exchange the central had open.
        EXPECT_EQ(writeCode(central, header(int(request.size()))), GattAtt::success);
        quint8 code = 0xff;
        // A request of 91 bytes goes out as four fragments of 19 and one of 15. Codes of the
        // earlier fragments are overwritten, and an empty request writes no fragment and returns
        // 0xff.
        for (qsizetype at = 0; at < request.size(); at += 19)
            code = writeCode(central, fragment(request.mid(at, 19)));
        return code;
    }
};

} // namespace

TEST(NearbyBluetoothReceiver, AnswersTheKnownRequestInFragmentsAndTwentyByteReads)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    RepeatedByteRandom hostRandom(char(0xB0));
    // The exact reply tail compared below needs the same bytes on every run, hence random sources
    // built from one fixed byte on each side.
    NearbyDevelopmentHost host(pairingTestKey(), std::make_shared<NearbyInbox>(preferences), {}, {},
                               hostRandom);
    RepeatedByteRandom peerRandom(char(0xA0));
    const QByteArray request =
        NearbyCipher(pairingTestKey(), peerRandom)
            .seal(JsonValue::object(
                {{u"op"_qs, "report"}, {u"taskId"_qs, "00000000-0000-5000-8000-000000000000"}}));
    // Pins both the sealed size, 0x5b = 91, and the byte order of the header helper.
    ASSERT_EQ(header(int(request.size())), QByteArray::fromHex("00005b"));

    // The handler refers to the host, which is declared before the rig and so outlives it.
    BleRig rig([&host](QByteArray bytes) { return host.handle(std::move(bytes)); });
    ASSERT_EQ(rig.peripheral.services.value(QUuid(serviceText)), nearbyCharacteristicUuid());

    // A read before the reply is ready is refused.
    EXPECT_EQ(rig.writeCode(phone, header(91)), GattAtt::success);
    // The exchange is open at this point but has no request bytes yet. The send that follows
    // starts it over with its own header.
    EXPECT_EQ(rig.read(phone)->code, GattAtt::readNotPermitted);
    ASSERT_EQ(rig.send(phone, request), GattAtt::success);

    QByteArray buffer;
    QList<qsizetype> sizes;
    for (int i = 0; i < 3; ++i) {
        const auto piece = rig.read(phone);
        ASSERT_EQ(piece->code, GattAtt::success);
        sizes.append(piece->value.size());
        buffer += piece->value;
    }
    // The pieces add up to 55 bytes: a two-byte length, 0x0035 = 53, followed by 53 bytes of
    // reply.
    EXPECT_EQ(sizes, (QList<qsizetype>{20, 20, 15}));
    EXPECT_EQ(buffer.left(2), QByteArray::fromHex("0035"));
    EXPECT_EQ(buffer.right(16).toHex(), QByteArray("4010246eebfa1b2248b435293e9d74b1"));
    EXPECT_EQ(rig.read(phone)->code, GattAtt::readNotPermitted);
    EXPECT_EQ(rig.receiver->openExchanges(), 0);

    // The same request again is a replay: the final write fails and nothing can be read.
    EXPECT_EQ(rig.send(phone, request), GattAtt::unlikelyError);
    EXPECT_EQ(rig.read(phone)->code, GattAtt::readNotPermitted);
}

TEST(NearbyBluetoothReceiver, RefusesWritesAndReadsThatBreakTheRules)
{
    struct Case {
        const char* name;
        QByteArray value;
        int offset;
        quint8 code;
    };
    // The cases share one rig and one central, so their order counts. The header of 16384 opens an
    // exchange, and the refused writes after it must have ended it by the time the lone fragment
    // comes, or its two bytes would fit. A header is exactly three bytes with a length from 1 to
    // 16384.
    const Case cases[] = {
        {"header of 0", header(0), 0, GattAtt::unlikelyError},
        {"header of 16384", header(16384), 0, GattAtt::success},
        {"header of 16385", header(16385), 0, GattAtt::unlikelyError},
        {"write at offset 1", header(10), 1, GattAtt::unlikelyError},
        {"empty write", QByteArray(), 0, GattAtt::unlikelyError},
        {"fragment without a header", fragment("ab"), 0, GattAtt::unlikelyError},
        {"four bytes starting 0x00", QByteArray::fromHex("00000a00"), 0, GattAtt::unlikelyError},
        {"wrong first byte", QByteArray::fromHex("02aabbcc"), 0, GattAtt::unlikelyError},
    };
    BleRig rig;
    for (const Case& c : cases)
        EXPECT_EQ(rig.writeCode(phone, c.value, c.offset), c.code) << c.name;

    // A 3-byte value starting 0x01 is a fragment of 2 bytes.
    ASSERT_EQ(rig.writeCode(phone, header(3)), GattAtt::success);
    // Two of the three announced bytes are now in, so the two-byte fragment that follows would
    // make four.
    EXPECT_EQ(rig.writeCode(phone, QByteArray::fromHex("01aabb")), GattAtt::success);
    // A fragment past L drops the exchange: the next fragment is refused until a new header.
    EXPECT_EQ(rig.writeCode(phone, fragment("cd")), GattAtt::unlikelyError);
    // One byte would still have fitted, 2 + 1 = 3, so this refusal shows that the exchange is gone
    // and not that the length is exceeded.
    EXPECT_EQ(rig.writeCode(phone, fragment("c")), GattAtt::unlikelyError);
    ASSERT_EQ(rig.writeCode(phone, header(2)), GattAtt::success);
    EXPECT_EQ(rig.writeCode(phone, fragment("cd")), GattAtt::success);
    // The request cut off by the oversized fragment did not reach the handler.
    EXPECT_EQ(rig.requests, QList<QByteArray>{"cd"});

    // A read at an offset is refused; a fragment after the reply is refused too.
    EXPECT_EQ(rig.read(phone, 1)->code, GattAtt::readNotPermitted);
    EXPECT_EQ(rig.writeCode(phone, fragment("x")), GattAtt::unlikelyError);
    // The five-byte reply was not read out, yet nothing is left to read: the refused accesses
    // before this cost the phone its exchange.
    EXPECT_EQ(rig.read(phone)->code, GattAtt::readNotPermitted);

    // A failing handler and a reply too long are both Unlikely Error with the exchange gone.
    rig.failing = true;
    EXPECT_EQ(rig.send(phone, "abc"), GattAtt::unlikelyError);
    EXPECT_EQ(rig.receiver->openExchanges(), 0);
    rig.failing = false;
    // Replies have the same limit as requests: one byte over 16384 fails the final write, and
    // exactly 16384 passes further down.
    rig.replySize = 16385;
    EXPECT_EQ(rig.send(phone, "abc"), GattAtt::unlikelyError);
    EXPECT_EQ(rig.receiver->openExchanges(), 0);
    rig.replySize = 16384;
    EXPECT_EQ(rig.send(phone, "abc"), GattAtt::success);
    // Requests on another characteristic go unanswered.
    const quint64 other = rig.peripheral.write(phone, header(2), 0, QUuid(serviceText));
    // The events have to run first; otherwise a missing answer would only mean that nothing had
    // been processed yet.
    drainEvents();
    EXPECT_FALSE(rig.peripheral.answer(other));
}

TEST(NearbyBluetoothReceiver, AFifthCentralTakesThePlaceOfTheOneThatOnlyWroteAHeader)
{
    BleRig rig;
    for (int i = 1; i <= 4; ++i) {
        // The headers are a second apart, so the central with suffix 1 has the oldest one as well
        // as no request bytes.
        EXPECT_EQ(rig.writeCode(phone + QString::number(i), header(10)), GattAtt::success);
        rig.now += 1s;
    }
    // The three later ones have started sending their requests.
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(rig.writeCode(phone + QString::number(i), fragment("abc")), GattAtt::success);
    const QString fifth = QStringLiteral("AA:BB:CC:DD:EE:05");
    EXPECT_EQ(rig.writeCode(fifth, header(10)), GattAtt::success);
    EXPECT_EQ(rig.receiver->openExchanges(), 4);
    // The displaced central isn't told when it loses its place; it finds out from the refusal of
    // its next fragment.
    EXPECT_EQ(rig.writeCode(phone + u"1"_qs, fragment("a")), GattAtt::unlikelyError);
    // Three bytes were in and seven more complete the announced ten, which shows that the newcomer
    // left this exchange untouched.
    EXPECT_EQ(rig.writeCode(phone + u"2"_qs, fragment("defghij")), GattAtt::success);
    EXPECT_EQ(rig.requests, QList<QByteArray>{"abcdefghij"});
    // A central that already has an exchange replaces it in place.
    EXPECT_EQ(rig.writeCode(phone + u"4"_qs, header(12)), GattAtt::success);
    // The count stays at four: the unread reply of suffix 2, suffix 3, the restarted suffix 4 and
    // the fifth central.
    EXPECT_EQ(rig.receiver->openExchanges(), 4);
    // An expired exchange takes no fragments.
    rig.now += 61s;
    // The fifth central has a header for ten bytes and none sent, so one byte would be accepted if
    // the exchange were still alive.
    EXPECT_EQ(rig.writeCode(fifth, fragment("a")), GattAtt::unlikelyError);
}

TEST(NearbyBluetoothReceiver, StartNeedsBluetoothPoweredOnAndTheServiceAdded)
{
    struct Case {
        const char* name;
        BleCentralState state;
        std::string failure;
    };
    const Case cases[] = {
        {"powered off", BleCentralState::poweredOff, "Bluetooth is not available: poweredOff"},
        {"unauthorized", BleCentralState::unauthorized, "Bluetooth is not available: unauthorized"},
        {"unsupported", BleCentralState::unsupported, "Bluetooth is not available: unsupported"},
    };
    for (const Case& c : cases) {
        FakeGattPeripheral peripheral(c.state);
        FakeTimerSource timers;
        // An empty handler is enough here, as these tests send no request.
        auto outcome = startTask(NearbyBluetoothReceiver::start(peripheral, serviceText, {}, timers));
        ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << c.name;
        EXPECT_TRUE(raised<NearbyStateError>(outcome->error)) << c.name;
        EXPECT_EQ(errorMessage(outcome->error), c.failure) << c.name;
        // The state is checked before the service is added, so a refused start has nothing to
        // undo.
        EXPECT_EQ(peripheral.addCalls, 0) << c.name;
    }

    // An unknown state is waited out: the first known one decides.
    {
        FakeGattPeripheral peripheral(BleCentralState::unknown);
        FakeTimerSource timers;
        auto started = startTask(NearbyBluetoothReceiver::start(peripheral, serviceText, {}, timers));
        EXPECT_FALSE(started->done);
        peripheral.setState(BleCentralState::poweredOn);
        ASSERT_TRUE(waitUntil([&] { return started->done; }));
        EXPECT_FALSE(started->error);
        EXPECT_EQ(peripheral.services.size(), 1);
    }
    // ... for at most 8 s.
    {
        FakeGattPeripheral peripheral(BleCentralState::unknown);
        FakeTimerSource timers;
        auto started = startTask(NearbyBluetoothReceiver::start(peripheral, serviceText, {}, timers));
        // Stopping 1 ms short and draining events shows that the limit isn't reached early; the
        // last millisecond then brings it to 8 s.
        timers.advance(7999ms);
        drainEvents();
        EXPECT_FALSE(started->done);
        timers.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return started->done; }));
        EXPECT_TRUE(raised<NearbyTimeoutError>(started->error));
    }
    // A refused or silent service addition fails the start and leaves nothing added.
    {
        FakeGattPeripheral peripheral;
        peripheral.failAdd = true;
        FakeTimerSource timers;
        auto outcome = startTask(NearbyBluetoothReceiver::start(peripheral, serviceText, {}, timers));
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        EXPECT_TRUE(raised<GattPeripheralError>(outcome->error));
        // Removal is asked for even though the addition failed.
        EXPECT_EQ(peripheral.removeCalls, 1);
    }
    {
        FakeGattPeripheral peripheral;
        // The addition stays unconfirmed until releaseAdd(), so the start runs into its 8 s limit
        // with the outcome still open.
        peripheral.holdAdd = true;
        FakeTimerSource timers;
        auto started = startTask(NearbyBluetoothReceiver::start(peripheral, serviceText, {}, timers));
        timers.advance(8000ms);
        ASSERT_TRUE(waitUntil([&] { return started->done; }));
        EXPECT_TRUE(raised<NearbyTimeoutError>(started->error));
        // The first removal comes with the timeout. The late confirmation needs a second one, or
        // the service would stay up with no receiver behind it.
        EXPECT_EQ(peripheral.removeCalls, 1);
        // A confirmation that comes after all is taken back.
        peripheral.releaseAdd();
        ASSERT_TRUE(waitUntil([&] { return peripheral.removeCalls == 2; }));
        EXPECT_TRUE(peripheral.services.isEmpty());
    }
}

TEST(NearbyBluetoothReceiver, WaitingForBluetoothEndsWithTheCancellation)
{
    FakeGattPeripheral peripheral(BleCentralState::unknown);
    FakeTimerSource timers;
    NearbyCancellation cancellation;
    auto waiting = startTask(requireNearbyBluetooth(peripheral, timers, cancellation));
    EXPECT_FALSE(waiting->done);
    cancellation.cancel();
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    // Cancelling ends the wait with the ordinary state error, naming the state as it still was.
    EXPECT_EQ(errorMessage(waiting->error), "Bluetooth is not available: unknown");
    // The timer behind the 8 s limit must not outlive the cancelled wait.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST(NearbyBluetoothReceiver, CloseRemovesTheServiceOnceAndAnswersNothingAfter)
{
    BleRig rig;
    ASSERT_EQ(rig.writeCode(phone, header(4)), GattAtt::success);
    // Fetched while the service is still there, because closing empties the list of services.
    const QUuid characteristic = rig.peripheral.onlyCharacteristic();
    EXPECT_TRUE(completes(rig.receiver->close()));
    EXPECT_TRUE(completes(rig.receiver->close()));
    EXPECT_EQ(rig.peripheral.removeCalls, 1);
    EXPECT_TRUE(rig.peripheral.services.isEmpty());
    // These four bytes would complete the announced request, so an empty request list proves that
    // the handler did not run after closing.
    const quint64 write = rig.peripheral.write(phone, fragment("abcd"), 0, characteristic);
    drainEvents();
    EXPECT_FALSE(rig.peripheral.answer(write));
    EXPECT_TRUE(rig.requests.isEmpty());
}

TEST(NearbyBluetoothReceiver, AnAnswerThePlatformNeverConfirmsIsGivenUpAfterFourSeconds)
{
    FakeTimerSource timers;
    NearbyWaitSignal never;
    // The lambda's captures live in the lambda object and not in the coroutine, so it is kept in a
    // named variable while its task is suspended. The signal is not fired, so the task stays
    // pending.
    auto silent = [&never]() -> QCoro::Task<> {
        auto firing = qCoro(&never, &NearbyWaitSignal::fired);
        co_await firing;
    };
    auto failing = []() -> QCoro::Task<> {
        throw GattPeripheralError("gone");
        // Though not reached, it makes the lambda a coroutine, so the exception is stored in the
        // task instead of escaping from the call itself.
        co_return;
    };
    auto swallowed = runTask(ignoreNearbyBluetoothError(failing(), timers));
    EXPECT_TRUE(swallowed.done && !swallowed.error);
    auto waiting = startTask(ignoreNearbyBluetoothError(silent(), timers));
    timers.advance(3999ms);
    drainEvents();
    EXPECT_FALSE(waiting->done);
    timers.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    // Giving up counts as a normal end, just like the swallowed failure above: the caller goes on
    // without an error.
    EXPECT_FALSE(waiting->error);
}
