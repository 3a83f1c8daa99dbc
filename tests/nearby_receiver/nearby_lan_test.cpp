/*
 * Runs a NearbyLanReceiver on real loopback sockets and checks that a connection carries one
 * request and at most one reply, along with the length limits, the timeouts and the limit of eight
 * connections. LanRig joins the receiver, a Recorder as its handler and a fake timer source;
 * Client sends raw bytes and collects what comes back until the receiver hangs up. Traffic runs in
 * real time, while timeouts move only through advance(). The number of active timers also tells
 * how far the receiver has read, so several tests wait on it before their next step.
 */
#include "core/json/json_value.h"
#include "core/system/timer_source.h"
#include "features/product_discovery/application/nearby/nearby_development_host.h"
#include "features/product_discovery/application/nearby/nearby_lan_receiver.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"
#include "nearby_receiver_support.h"
#include "platform/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHostAddress>
#include <QPromise>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

QByteArray prefix(quint32 length)
{
    // Highest byte first. Starting from a QByteArray makes each + append a byte instead of adding
    // numbers, and char() keeps the low eight bits: 65537 becomes 00 01 00 01.
    return QByteArray(1, char(length >> 24)) + char(length >> 16) + char(length >> 8) + char(length);
}

// One peer on loopback: what it received and whether the receiver hung up.
struct Client {
    // A QTcpSocket cannot be copied or moved, and the handler below captures this, so the tests
    // keep lists of clients by unique_ptr.
    QTcpSocket socket;
    QByteArray received;

    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A refused connection may be gone before the connected state is ever seen here.
        waitUntil([this] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Hands the bytes to the system now, so that separate sends do not gather in Qt's write
        // buffer.
        socket.flush();
    }
    bool waitClosed(int timeoutMs = 10000)
    {
        return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
};

// A handler that records what it got and echoes a fixed reply, or fails; while held, replies
// wait for the release.
struct Recorder {
    QList<QByteArray> requests;
    bool failing = false;
    // While set, requests wait on this future. Its copies share one state, so a single finish lets
    // all of them go on.
    std::optional<QFuture<void>> held;

    NearbyLanReceiver::Handler handler()
    {
        return [this](QByteArray request) -> QCoro::Task<QByteArray> {
            // Recorded before the wait and the failure, so the list also counts requests that are
            // still held or get no reply.
            requests.append(request);
            if (held) {
                QFuture<void> release = *held;
                co_await release;
            }
            if (failing)
                throw NearbyFormatError(QStringLiteral("Unknown nearby operation"));
            co_return QByteArray("reply");
        };
    }
};

struct LanRig {
    FakeTimerSource timers;
    Recorder recorder;
    // Declared last, because it is started with the recorder's handler and the timers: both must
    // exist before it and outlive it.
    std::unique_ptr<NearbyLanReceiver> receiver;

    // Port 0 takes a free port from the system. A connection has to come in on an advertised
    // address, so loopback is the default that lets Client through.
    explicit LanRig(QStringList advertised = {QStringLiteral("127.0.0.1")})
        : receiver(
              NearbyLanReceiver::start(recorder.handler(), 0, timers, [advertised] { return advertised; }))
    {
    }
    quint16 port() const { return receiver->port(); }
};

} // namespace

TEST(NearbyLanReceiver, AnswersTheKnownRequestFrameWithTheKnownReplyFrame)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    RepeatedByteRandom hostRandom(char(0xB0));
    // No callbacks are given, since a report request is answered without them.
    NearbyDevelopmentHost host(pairingTestKey(), std::make_shared<NearbyInbox>(preferences), {}, {},
                               hostRandom);
    RepeatedByteRandom peerRandom(char(0xA0));
    const QByteArray request =
        NearbyCipher(pairingTestKey(), peerRandom)
            .seal(JsonValue::object(
                {{u"op"_qs, "report"}, {u"taskId"_qs, "00000000-0000-5000-8000-000000000000"}}));

    FakeTimerSource timers;
    auto receiver =
        NearbyLanReceiver::start([&host](QByteArray bytes) { return host.handle(std::move(bytes)); }, 0,
                                 timers, [] { return QStringList{u"127.0.0.1"_qs}; });
    EXPECT_EQ(receiver->addresses(), QStringList{u"127.0.0.1"_qs});
    Client client(receiver->port());
    const QByteArray frame = prefix(91) + request;
    ASSERT_EQ(frame.left(4), QByteArray::fromHex("0000005b"));
    client.send(frame);
    ASSERT_TRUE(client.waitClosed());
    // The four-byte prefix and 53 sealed bytes; 0x35 is 53, as 0x5b above is 91.
    ASSERT_EQ(client.received.size(), 57);
    EXPECT_EQ(client.received.left(4), QByteArray::fromHex("00000035"));
    EXPECT_EQ(client.received.right(16).toHex(), QByteArray("4010246eebfa1b2248b435293e9d74b1"));
    EXPECT_EQ(receiver->openConnections(), 0);

    // The same request on a new connection is a replay: closed without a reply.
    Client again(receiver->port());
    // The connection is new but the host is the same, and it is the host that remembers the
    // request.
    again.send(frame);
    ASSERT_TRUE(again.waitClosed());
    EXPECT_TRUE(again.received.isEmpty());
}

TEST(NearbyLanReceiver, FramesAtTheLengthLimits)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool answered;
    };
    // The prefix of 65537 comes with only 100 bytes, so it is refused on the length alone. No case
    // advances the timers, so a close here is not a timeout.
    const Case cases[] = {
        {"largest frame", prefix(65536) + QByteArray(65536, 'x'), true},
        {"one byte", prefix(1) + "x", true},
        {"prefix of 0", prefix(0) + "x", false},
        {"prefix of 65537", prefix(65537) + QByteArray(100, 'x'), false},
        {"extra bytes with the last ones", prefix(3) + "abcd", false},
    };
    for (const Case& c : cases) {
        LanRig rig;
        Client client(rig.port());
        client.send(c.bytes);
        ASSERT_TRUE(client.waitClosed()) << c.name;
        if (c.answered) {
            ASSERT_EQ(rig.recorder.requests.size(), 1) << c.name;
            EXPECT_EQ(rig.recorder.requests[0], c.bytes.mid(4)) << c.name;
            EXPECT_EQ(client.received, prefix(5) + "reply") << c.name;
        } else {
            EXPECT_TRUE(rig.recorder.requests.isEmpty()) << c.name;
            EXPECT_TRUE(client.received.isEmpty()) << c.name;
        }
        EXPECT_EQ(rig.receiver->openConnections(), 0) << c.name;
    }
}

TEST(NearbyLanReceiver, AFrameInPiecesIsReadAndBytesAfterItAreIgnored)
{
    LanRig rig;
    Client client(rig.port());
    // The first cut falls inside the prefix: 00 00 now, 00 06 with "abc" next, "def" last.
    // Draining events in between lets the receiver read the pieces apart.
    client.send(prefix(6).left(2));
    waitUntil([&] { return rig.receiver->openConnections() == 1; });
    drainEvents();
    client.send(prefix(6).mid(2) + "abc");
    drainEvents();
    // Three of the six promised bytes are in, so the handler must not have been called.
    EXPECT_TRUE(rig.recorder.requests.isEmpty());
    client.send("def");
    ASSERT_TRUE(waitUntil([&] { return rig.recorder.requests.size() == 1; }));
    client.send("trailing bytes");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(rig.recorder.requests[0], QByteArray("abcdef"));
    EXPECT_EQ(client.received, prefix(5) + "reply");
}

TEST(NearbyLanReceiver, AFailedRequestEndsTheConnectionWithoutAReply)
{
    LanRig rig;
    rig.recorder.failing = true;
    Client client(rig.port());
    client.send(prefix(4) + "abcd");
    ASSERT_TRUE(client.waitClosed());
    // The request did reach the handler; its exception ends the connection, and the peer is told
    // no reason.
    EXPECT_EQ(rig.recorder.requests.size(), 1);
    EXPECT_TRUE(client.received.isEmpty());
}

TEST(NearbyLanReceiver, AClientIsCutWithoutItsLengthInASecondOrItsFrameInSix)
{
    LanRig rig;
    Client silent(rig.port());
    ASSERT_TRUE(waitUntil([&] { return rig.receiver->openConnections() == 1; }));
    Client slow(rig.port());
    ASSERT_TRUE(waitUntil([&] { return rig.receiver->openConnections() == 2; }));
    // Each runs its frame's and its length's timer until the length has come.
    slow.send(prefix(10) + "abc");
    // Two connections with two timers each make 4; the length of slow has arrived and ended one,
    // which leaves 3.
    ASSERT_TRUE(waitUntil([&] { return rig.timers.activeCount() == 3; }));

    rig.timers.advance(999ms);
    drainEvents();
    EXPECT_EQ(silent.socket.state(), QAbstractSocket::ConnectedState);
    // Completes the first second. The silent client is cut, while slow stays because its length is
    // known.
    rig.timers.advance(1ms);
    ASSERT_TRUE(silent.waitClosed());
    EXPECT_EQ(rig.receiver->openConnections(), 1);

    // Two bytes of the length are not the length.
    Client halting(rig.port());
    ASSERT_TRUE(waitUntil([&] { return rig.receiver->openConnections() == 2; }));
    halting.send(prefix(10).left(2));
    // Takes the clock from 1000 to 2000 ms, a full second for halting, which connected at 1000.
    rig.timers.advance(1000ms);
    ASSERT_TRUE(halting.waitClosed());

    // The one that said its length still has the rest of its six seconds.
    rig.timers.advance(3999ms);
    // Slow connected at 0, and 1000 + 1000 + 3999 makes 5999 ms. The next millisecond ends its six
    // seconds, which count from the connection and not from the arrival of the length.
    drainEvents();
    EXPECT_EQ(slow.socket.state(), QAbstractSocket::ConnectedState);
    rig.timers.advance(1ms);
    ASSERT_TRUE(slow.waitClosed());
    EXPECT_TRUE(slow.received.isEmpty());
    EXPECT_EQ(rig.receiver->openConnections(), 0);
    // A connection that is cut leaves no timer behind.
    EXPECT_EQ(rig.timers.activeCount(), 0);
}

// Eight silent connections renewed every few seconds kept the phone out for good.
TEST(NearbyLanReceiver, ANinthConnectionTakesThePlaceOfTheLeastAdvanced)
{
    LanRig rig;
    std::vector<std::unique_ptr<Client>> clients;
    // Each open connection runs two timers until its length has arrived (the frame's and the
    // length's), one after: the count tells what the receiver has read.
    for (int i = 0; i < NearbyLanReceiver::maxConnections; ++i) {
        clients.push_back(std::make_unique<Client>(rig.port()));
        // Waiting for each pair of timers, 2, 4 and so on up to 16, makes the receiver take the
        // clients in the order of their index.
        ASSERT_TRUE(waitUntil([&] { return rig.timers.activeCount() == 2 * (i + 1); }));
    }
    // All but the fourth say their length, one after the other.
    int timers = rig.timers.activeCount();
    // Index 3 is left out and stays silent. Waiting after each send lets the receiver read one
    // length before the next goes out, so the order of progress is known; the count falls from 16
    // to 9.
    for (int i : {0, 1, 2, 4, 5, 6, 7}) {
        clients[i]->send(prefix(100) + "a");
        --timers;
        ASSERT_TRUE(waitUntil([&] { return rig.timers.activeCount() == timers; }));
    }

    // The silent one makes way, though it came before half of the others.
    Client phone(rig.port());
    // By age alone client 0 would have had to go; the missing length weighs more.
    ASSERT_TRUE(clients[3]->waitClosed());
    phone.send(prefix(1) + "p");
    ASSERT_TRUE(phone.waitClosed());
    EXPECT_EQ(phone.received, prefix(5) + "reply");

    // With all eight places taken again and no silent one left, the one idle longest makes way.
    Client filler(rig.port());
    // With client 3 and the phone gone, seven connections with one timer each remain. The filler
    // adds two, which makes 9, and 8 once its length is read.
    ASSERT_TRUE(waitUntil([&] { return rig.timers.activeCount() == 9; }));
    filler.send(prefix(100) + "a");
    ASSERT_TRUE(waitUntil([&] { return rig.timers.activeCount() == 8; }));
    Client second(rig.port());
    // Client 0 was the first to send its length and has sent nothing since, so its last progress
    // is the oldest.
    ASSERT_TRUE(clients[0]->waitClosed());
    second.send(prefix(1) + "q");
    ASSERT_TRUE(second.waitClosed());
    EXPECT_EQ(second.received, prefix(5) + "reply");
    for (int i : {1, 2, 4, 5, 6, 7})
        EXPECT_EQ(clients[i]->socket.state(), QAbstractSocket::ConnectedState) << i;
    EXPECT_EQ(filler.socket.state(), QAbstractSocket::ConnectedState);
    // Only the two complete frames reached the handler; the other clients each sent one byte of
    // the 100 they announced.
    EXPECT_EQ(rig.recorder.requests, (QList<QByteArray>{"p", "q"}));
}

TEST(NearbyLanReceiver, ANinthConnectionIsClosedWhileEightRequestsAreHandled)
{
    LanRig rig;
    QPromise<void> release;
    release.start();
    // Set before the first client sends, so that each request stops inside the handler.
    rig.recorder.held = release.future();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < NearbyLanReceiver::maxConnections; ++i) {
        clients.push_back(std::make_unique<Client>(rig.port()));
        clients.back()->send(prefix(1) + QByteArray(1, char('a' + i)));
        // Once its request is in the handler, a connection no longer makes way for a newcomer, so
        // the ninth is the one to be closed.
        ASSERT_TRUE(waitUntil([&] { return rig.recorder.requests.size() == i + 1; }));
    }
    Client ninth(rig.port());
    ASSERT_TRUE(ninth.waitClosed());
    EXPECT_EQ(rig.receiver->openConnections(), 8);

    // Every request that was handled gets its reply.
    release.finish();
    for (const auto& client : clients) {
        ASSERT_TRUE(client->waitClosed());
        EXPECT_EQ(client->received, prefix(5) + "reply");
    }
    EXPECT_EQ(rig.receiver->openConnections(), 0);
}

TEST(NearbyLanReceiver, AConnectionOnAnAddressNotAdvertisedIsClosedBeforeItCounts)
{
    // The clients come in over loopback, which this list does not contain.
    LanRig rig({QStringLiteral("192.168.1.20")});
    std::vector<std::unique_ptr<Client>> clients;
    // One more than the limit, and each with a complete frame that would be answered if the
    // address were advertised.
    for (int i = 0; i < NearbyLanReceiver::maxConnections + 1; ++i) {
        clients.push_back(std::make_unique<Client>(rig.port()));
        clients.back()->send(prefix(1) + "x");
    }
    for (const auto& client : clients) {
        ASSERT_TRUE(client->waitClosed());
        EXPECT_TRUE(client->received.isEmpty());
    }
    EXPECT_EQ(rig.receiver->openConnections(), 0);
    EXPECT_TRUE(rig.recorder.requests.isEmpty());
    // No timer was left running for the connections turned away.
    EXPECT_EQ(rig.timers.activeCount(), 0);
}

TEST(NearbyLanReceiver, CloseDropsOpenConnectionsAndStopsListening)
{
    LanRig rig;
    Client client(rig.port());
    ASSERT_TRUE(waitUntil([&] { return rig.receiver->openConnections() == 1; }));
    // The client has sent nothing, so both its timers are running; closing has to end them along
    // with the connection.
    ASSERT_TRUE(completes(rig.receiver->close()));
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(rig.receiver->openConnections(), 0);
    EXPECT_EQ(rig.timers.activeCount(), 0);
}

TEST(NearbyLanReceiver, ATakenPortFailsToStart)
{
    LanRig first;
    // The first rig only holds the port; this attempt has timers and a recorder of its own. The
    // failure comes out of start() itself, so there is no receiver to close afterwards.
    FakeTimerSource timers;
    Recorder recorder;
    EXPECT_THROW(NearbyLanReceiver::start(recorder.handler(), first.port(), timers,
                                          [] { return QStringList{u"127.0.0.1"_qs}; }),
                 NearbySocketError);
}

TEST(NearbyLanAddresses, KeepsTheFirstFourPrivateAddressesOnce)
{
    // Loopback, public and link-local entries drop out, the repeated one counts once, and the rest
    // keep their order. The last entry would be the fifth private address and is cut.
    const QStringList all = {u"127.0.0.1"_qs,  u"192.168.1.20"_qs, u"8.8.8.8"_qs,
                             u"10.0.0.5"_qs,   u"192.168.1.20"_qs, u"fe80::1"_qs,
                             u"172.16.0.9"_qs, u"10.1.1.1"_qs,     u"10.2.2.2"_qs};
    EXPECT_EQ(nearbyAdvertisedAddresses(all),
              (QStringList{u"192.168.1.20"_qs, u"10.0.0.5"_qs, u"172.16.0.9"_qs, u"10.1.1.1"_qs}));
    // Without a private address the list stays empty; loopback is not used as a fallback.
    EXPECT_TRUE(nearbyAdvertisedAddresses({u"127.0.0.1"_qs, u"8.8.8.8"_qs}).isEmpty());
}
