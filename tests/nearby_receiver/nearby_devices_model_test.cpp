/*
 * Drives a NearbyDevicesModel with in-memory fakes for stores, clipboard, timers and Bluetooth,
 * while the LAN path uses real loopback sockets. ModelRig builds the model, opens a session
 * through receive() and plays the phone through request(), which seals, frames and sends one
 * message and opens its reply with the key from the current invitation. Outcomes are read from the
 * model, the recorded notices and the fakes. A session has to be open before request() is used,
 * and results that arrive through the event loop are awaited with waitUntil.
 */
#include "core/json/json_value.h"
#include "core/system/timer_source.h"
#include "core/time/instant.h"
#include "features/product_discovery/application/nearby/nearby_devices_model.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/data/nearby_saved_pairing.h"
#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"
#include "nearby_receiver_support.h"
#include "platform/in_memory_preferences_store.h"
#include "support/fake_clipboard.h"
#include "support/fake_gatt_peripheral.h"
#include "support/in_memory_secure_store.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Everything but the title is fixed, so two calls with the same title give equal tasks; the tests
// pass another title when they need a task that the inbox tells apart.
DevelopmentTask modelTask(const QString& title = QStringLiteral("Tally export"))
{
    return DevelopmentTask(*Instant::fromCivil(2026, 1, 2, 3, 4, 5, 6000, Instant::Utc),
                           QUrl(QStringLiteral("https://example.com/apps/tally")), title,
                           QStringLiteral("A proposal"), QStringLiteral("An acceptance"),
                           QStringLiteral("checklist"));
}

// The report takes its id from the given task, and that id decides which inbox entry it belongs
// to.
DevelopmentReport reportFor(const DevelopmentTask& task, int second = 0)
{
    return DevelopmentReport(task.id(), QStringLiteral("Step"),
                             *Instant::fromCivil(2026, 2, 1, 0, 0, second, 0, Instant::Utc),
                             DevelopmentRunStatus::coding, DevelopmentBuildTarget::android);
}

// The model with stores in memory, receivers on loopback and a fake Bluetooth peripheral.
struct ModelRig {
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    FakeGattPeripheral peripheral;
    CountingRandom random;
    // The host name and the addresses below are read through callbacks that capture this, so a
    // test may change them after the rig is built and the next session uses the new values.
    QString hostName = QStringLiteral("workbench");
    QStringList addresses{QStringLiteral("127.0.0.1")};
    QList<NearbyDevicesNotice> notices;
    // Declared last, so it is destroyed first, while the peripheral and the random source it was
    // given by pointer still exist.
    std::unique_ptr<NearbyDevicesModel> model;

    ModelRig()
    {
        NearbyDevicesServices services;
        services.preferences = preferences;
        services.secureStore = secureStore;
        services.clipboard = clipboard;
        services.peripheral = &peripheral;
        services.timers = timers;
        services.random = &random;
        services.hostName = [this] { return hostName; };
        // A fixed id lets the Bluetooth test compare the invitation's service with a literal.
        services.newServiceUuid = [] {
            return QUuid(QStringLiteral("{6f0c3e52-1a2b-4c3d-8e9f-0a1b2c3d4e5f}"));
        };
        services.lanAddresses = [this] { return addresses; };
        model = std::make_unique<NearbyDevicesModel>(services);
        // Connected before load(), so a notice raised while loading would be recorded too. The
        // tests compare the whole list, so a stray notice fails them.
        QObject::connect(model.get(), &NearbyDevicesModel::notice,
                         [this](NearbyDevicesNotice notice) { notices.append(notice); });
        model->load();
        drainEvents();
    }

    // True means the task ran to its end, not that a session opened: a start that fails still
    // completes and shows as a notice and a missing invitation.
    bool receive(std::optional<NearbyInvitation> resume = std::nullopt)
    {
        return completes(model->receive(std::move(resume)));
    }

    // One framed request to the open LAN session; the reply payload, empty when closed without one.
    QByteArray request(const JsonValue& message)
    {
        // Key and port come from the session open now, so a test must have received an invitation
        // before it calls this.
        const NearbyInvitation invitation = *model->invitation();
        const QByteArray sealed = NearbyCipher(invitation.key(), random).seal(message);
        QTcpSocket socket;
        QByteArray received;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, quint16(*invitation.port()));
        // The socket is still connecting here; Qt buffers the bytes and sends them once the
        // connection stands.
        socket.write(encodeNearbyLanFrame(sealed));
        // The receiver hangs up after one exchange, so the disconnect marks the end of the reply,
        // or of a request that got none.
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        // The first four bytes are the length prefix, so up to that size there is no payload. A
        // reply to hello has 4 + 39 = 43 bytes, of which the last 39 are opened, together with the
        // sealed request they answer.
        if (received.size() <= 4)
            return {};
        return NearbyCipher(invitation.key(), random)
            .open(received.mid(4), sealed)
            .toCompactString()
            .toUtf8();
    }
};

// The encoded task is bytes while a JSON message holds text, so it travels as Base64.
JsonValue sendRequest(const DevelopmentTask& task)
{
    return JsonValue::object(
        {{u"op"_qs, "send"}, {u"task"_qs, QString::fromLatin1(task.encode().toBase64())}});
}

} // namespace

TEST(NearbyDevicesModel, WithoutAPrivateAddressTheLanProblemAndNothingStaysBound)
{
    ModelRig rig;
    rig.addresses.clear();
    // A resumed pairing on a known port, so that the port can be checked afterwards.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe frees it again, so the model
    // would be able to bind it.
    ASSERT_TRUE(probe.listen(QHostAddress::AnyIPv4, 0));
    const int port = probe.serverPort();
    probe.close();
    const NearbyInvitation saved(NearbyMethod::lan, u"workbench"_qs, pairingTestKey(), {u"192.168.1.4"_qs},
                                 port);

    ASSERT_TRUE(rig.receive(saved));
    EXPECT_EQ(rig.notices, QList<NearbyDevicesNotice>{NearbyDevicesNotice::lanFailed});
    EXPECT_FALSE(rig.model->invitation());
    EXPECT_FALSE(rig.model->busy());
    EXPECT_FALSE(rig.model->receiving());
    // Draining lets a deferred close happen first. The listen below then succeeds only if nothing
    // holds the port any more.
    drainEvents();
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::AnyIPv4, quint16(port)));
}

TEST(NearbyDevicesModel, ANewPairingShowsItsCodeAndTheFirstHelloRemembersItOnce)
{
    ModelRig rig;
    ASSERT_TRUE(rig.receive());
    ASSERT_TRUE(rig.model->invitation());
    const NearbyInvitation invitation = *rig.model->invitation();
    EXPECT_TRUE(rig.model->showCode());
    EXPECT_EQ(invitation.method(), NearbyMethod::lan);
    EXPECT_EQ(invitation.deviceName(), u"workbench"_qs);
    EXPECT_EQ(invitation.addresses(), QStringList{u"127.0.0.1"_qs});
    EXPECT_EQ(invitation.key().size(), 32);

    const QByteArray hello = rig.request(JsonValue::object({{u"op"_qs, "hello"}}));
    EXPECT_EQ(hello, QByteArray("{\"ok\":true}"));
    ASSERT_TRUE(waitUntil([&] { return rig.model->savedPairing().has_value(); }));
    EXPECT_EQ(rig.model->savedPairing()->encode(), invitation.encode());
    EXPECT_EQ(rig.secureStore->value(NearbySavedPairing::receiverKey), invitation.encode());
    // Baseline for two checks: a second hello in the same session adds no write, and the resumed
    // session adds exactly one.
    const int writes = rig.secureStore->writeCount();
    EXPECT_EQ(rig.request(JsonValue::object({{u"op"_qs, "hello"}})), QByteArray("{\"ok\":true}"));
    EXPECT_EQ(rig.secureStore->writeCount(), writes);

    // A resumed pairing whose addresses changed saves the new invitation at its hello.
    rig.model->endSession();
    rig.addresses = QStringList{u"127.0.0.1"_qs, u"10.0.0.7"_qs};
    // The resumed session keeps the saved port and does not show the code, but takes its addresses
    // from the callback, so its invitation differs from the stored one and has to be saved again.
    ASSERT_TRUE(rig.receive(rig.model->savedPairing()));
    EXPECT_FALSE(rig.model->showCode());
    EXPECT_EQ(rig.model->invitation()->port(), invitation.port());
    EXPECT_EQ(rig.request(JsonValue::object({{u"op"_qs, "hello"}})), QByteArray("{\"ok\":true}"));
    ASSERT_TRUE(waitUntil([&] { return rig.secureStore->writeCount() == writes + 1; }));
    EXPECT_EQ(rig.model->savedPairing()->addresses().size(), 2);
}

TEST(NearbyDevicesModel, AResumedPairingOnATakenPortGivesTheProblem)
{
    ModelRig rig;
    QTcpServer holder;
    // This server keeps listening for the whole test, so the saved port cannot be bound. The
    // result is a notice and no invitation, not a session on some other port.
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    const NearbyInvitation saved(NearbyMethod::lan, u"workbench"_qs, pairingTestKey(), {u"127.0.0.1"_qs},
                                 int(holder.serverPort()));
    ASSERT_TRUE(rig.receive(saved));
    EXPECT_EQ(rig.notices, QList<NearbyDevicesNotice>{NearbyDevicesNotice::lanFailed});
    EXPECT_FALSE(rig.model->invitation());
}

TEST(NearbyDevicesModel, AReceivedTaskShowsAtOnceAndNeverTwice)
{
    ModelRig rig;
    ASSERT_TRUE(rig.receive());
    const DevelopmentTask task = modelTask();
    EXPECT_EQ(rig.request(sendRequest(task)), QByteArray("{\"ok\":true}"));
    ASSERT_TRUE(waitUntil([&] { return rig.model->entries().size() == 1; }));
    EXPECT_EQ(rig.model->entries().first().task, task);
    // The message is sealed anew, so it is not refused as a repeated request; it is the task
    // itself that is recognised and not added again.
    EXPECT_EQ(rig.request(sendRequest(task)), QByteArray("{\"ok\":true}"));
    // No change is expected, so there is nothing to wait for; draining gives a wrong second entry
    // the chance to appear before the count is checked.
    drainEvents();
    EXPECT_EQ(rig.model->entries().size(), 1);
    const DevelopmentTask second = modelTask(u"Another"_qs);
    EXPECT_EQ(rig.request(sendRequest(second)), QByteArray("{\"ok\":true}"));
    ASSERT_TRUE(waitUntil([&] { return rig.model->entries().size() == 2; }));
    // The newest task stands first in the list.
    EXPECT_EQ(rig.model->entries().first().task, second);
}

TEST(NearbyDevicesModel, ReportsAttachOnlyToTheirTaskAndOnlyOnce)
{
    ModelRig rig;
    const DevelopmentTask task = modelTask();
    ASSERT_TRUE(completes(rig.model->importTask(task)));
    ASSERT_EQ(rig.model->entries().size(), 1);
    // The same copy serves all three calls below, so their different outcomes come from the
    // report's task id and from what was stored in between, not from the entry passed in.
    const NearbyInboxEntry entry = rig.model->entries().first();

    ASSERT_TRUE(completes(rig.model->attachReport(entry, reportFor(modelTask(u"Other"_qs)))));
    ASSERT_TRUE(completes(rig.model->attachReport(entry, reportFor(task))));
    ASSERT_TRUE(completes(rig.model->attachReport(entry, reportFor(task))));
    // In call order: the id of another task matches nothing, the first matching report is applied,
    // and the same report again counts as invalid.
    EXPECT_EQ(rig.notices, (QList<NearbyDevicesNotice>{NearbyDevicesNotice::reportNoMatch,
                                                       NearbyDevicesNotice::reportApplied,
                                                       NearbyDevicesNotice::reportInvalid}));
    EXPECT_TRUE(rig.model->entries().first().report.has_value());
}

// An import that cannot be stored says why: a failed write is not a bad file, and nothing stored
// changes.
TEST(NearbyDevicesModel, AnImportThatCannotBeStoredSaysWhy)
{
    struct Case {
        const char* what;
        int storedBefore;
        NearbyDevicesNotice notice;
    } const cases[] = {
        {"failed write into an empty inbox", 0, NearbyDevicesNotice::saveFailed},
        {"failed write into a large inbox", 150, NearbyDevicesNotice::saveFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRig rig;
        QStringList stored;
        if (c.storedBefore > 0) {
            // Each number makes a title of its own and with it a distinct task, so the inbox
            // starts with 150 different entries.
            for (int i = 0; i < c.storedBefore; ++i)
                stored.append(NearbyInboxEntry{modelTask(u"Task "_qs + QString::number(i)), std::nullopt}
                                  .toStoredText());
            rig.preferences->putStringList(NearbyInbox::key, stored);
        }
        // Switched on after the seeding, which still has to succeed.
        rig.preferences->setWritesFail(true);
        ASSERT_TRUE(completes(rig.model->importTask(modelTask(u"One more"_qs))));
        EXPECT_EQ(rig.notices, QList<NearbyDevicesNotice>{c.notice});
        // In the empty case the key has no value, and value_or turns that into the empty list to
        // compare with.
        EXPECT_EQ(rig.preferences->stringList(NearbyInbox::key).value_or(QStringList()), stored);
    }
}

TEST(NearbyDevicesModel, DeviceNamesAreCutToSixtyFourCodePoints)
{
    struct Case {
        QString host;
        QString name;
    };
    // Each emoji is one code point but two UTF-16 units, so this is 70 code points in 80 units.
    // Cutting at 64 code points keeps 60 letters and 4 emoji, 68 units; cutting at 64 units would
    // keep only 2 emoji.
    const QString seventy = QString(60, u'a') + QString::fromUcs4(U"\U0001F600").repeated(10);
    // An empty host name falls back to a fixed name, and a short one passes unchanged.
    const Case cases[] = {
        {seventy, QString(60, u'a') + QString::fromUcs4(U"\U0001F600").repeated(4)},
        {QString(), u"Velk"_qs},
        {u"desk"_qs, u"desk"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearbyDevicesModel::deviceName(c.host), c.name) << c.host.toStdString();

    ModelRig rig;
    rig.hostName = seventy;
    ASSERT_TRUE(rig.receive());
    EXPECT_EQ(rig.model->invitation()->deviceName(), cases[0].name);
}

TEST(NearbyDevicesModel, EndingASessionDropsTheCodeAndTheNextStartWaitsForTheOldClose)
{
    ModelRig rig;
    rig.model->setMethod(NearbyMethod::bluetooth);
    ASSERT_TRUE(rig.receive());
    ASSERT_TRUE(rig.model->invitation());
    EXPECT_EQ(rig.model->invitation()->service(), u"6f0c3e52-1a2b-4c3d-8e9f-0a1b2c3d4e5f"_qs);
    EXPECT_TRUE(rig.model->invitation()->addresses().isEmpty());
    EXPECT_EQ(rig.peripheral.addCalls, 1);

    // With the removal held, endSession() still drops the invitation at once and asks for the
    // removal, which then stays pending.
    rig.peripheral.holdRemove = true;
    rig.model->endSession();
    EXPECT_FALSE(rig.model->invitation());
    EXPECT_EQ(rig.peripheral.removeCalls, 1);
    // Started without waiting, since this task cannot finish until the removal is released. Until
    // then the model is busy and the add count stays at 1.
    auto next = startTask(rig.model->receive());
    drainEvents();
    EXPECT_TRUE(rig.model->busy());
    EXPECT_EQ(rig.peripheral.addCalls, 1);
    rig.peripheral.holdRemove = false;
    rig.peripheral.releaseRemove();
    ASSERT_TRUE(waitUntil([&] { return next->done; }));
    EXPECT_EQ(rig.peripheral.addCalls, 2);
    EXPECT_TRUE(rig.model->invitation());

    // An adapter that is off: the Bluetooth problem.
    rig.model->endSession();
    rig.peripheral.setState(BleCentralState::poweredOff);
    ASSERT_TRUE(rig.receive());
    // The exact list also shows that the two sessions before raised no notice.
    EXPECT_EQ(rig.notices, QList<NearbyDevicesNotice>{NearbyDevicesNotice::bluetoothFailed});
}

TEST(NearbyDevicesModel, CopyingTheCodeMarksItSecret)
{
    ModelRig rig;
    ASSERT_TRUE(rig.receive());
    ASSERT_TRUE(completes(rig.model->copyCode()));
    ASSERT_EQ(rig.clipboard->attempts.size(), 1);
    // This is the same string that a saved pairing puts into the secure store, which is why the
    // clipboard entry has to carry the secret mark.
    EXPECT_EQ(rig.clipboard->attempts.first().text, rig.model->invitation()->encode());
    EXPECT_EQ(rig.clipboard->attempts.first().content, ClipboardContent::secret);
    EXPECT_EQ(rig.notices, QList<NearbyDevicesNotice>{NearbyDevicesNotice::copied});
}
