/*
 * Runs the Bluetooth peripheral and the nearby receiver against a fake BlueZ service on the
 * session bus. The fixture opens two connections in one process, one that owns the org.bluez name
 * and one for the code being tested, so the calls really cross the bus. The fake answers property
 * reads and registrations, and then plays the central by writing to and reading from the
 * characteristic it found when the application registered. Replies need a running event loop, so
 * the tests wait with waitUntil after starting work. A characteristic call therefore makes sense
 * only after the application has registered.
 */
#include "core/system/timer_source.h"
#include "features/product_discovery/application/nearby/nearby_bluetooth_receiver.h"
#include "platform/bluetooth/bluez_gatt_peripheral.h"
#include "support/run_task.h"
#include "support/test_support.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

const QString adapterPath = QStringLiteral("/org/bluez/hci0");
const QString devicePath = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
const QString serviceText = QStringLiteral("6f0c3e52-1a2b-4c3d-8e9f-0a1b2c3d4e5f");

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

// A stand-in for bluetoothd on the test's session bus: an adapter that is powered or not, and the
// GATT and advertising managers. Registering an application reads its objects as BlueZ does.
class FakeBluez : public QDBusVirtualObject {
public:
    explicit FakeBluez(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }
    // Answers the bus calls made to the adapter path. Calls without a case of their own get an
    // empty success reply, and some are also counted so that a test can see they came.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == u"org.freedesktop.DBus.Properties"_qs && member == u"Get"_qs) {
            // The reply is the powered flag whichever property was asked for, wrapped in a D-Bus
            // variant as the Properties interface requires.
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(powered))));
            return true;
        }
        if (interface == u"org.bluez.GattManager1"_qs && member == u"RegisterApplication"_qs) {
            application = message.service();
            root = message.arguments().value(0).value<QDBusObjectPath>().path();
            ++registrations;
            // Read the application's objects before answering, as bluetoothd does.
            message.setDelayedReply(true);
            const QDBusMessage read = QDBusMessage::createMethodCall(
                application, root, u"org.freedesktop.DBus.ObjectManager"_qs, u"GetManagedObjects"_qs);
            // The read must be asynchronous. The application lives in this same process and
            // thread, so a blocking call would stop the event loop it needs to answer, and both
            // sides would wait on each other.
            auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, watcher, message] {
                // The watcher is deleted later because this handler is running from its own
                // signal.
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                if (reply.type() == QDBusMessage::ReplyMessage)
                    objects = qdbus_cast<Objects>(reply.arguments().value(0));
                // The held registration is answered here, with the message captured by copy. By
                // then the objects are known, so the application sees its registration succeed
                // after characteristicPath() can find the characteristic.
                m_bus.send(message.createReply());
            });
            return true;
        }
        if (member == u"UnregisterApplication"_qs)
            ++unregistrations;
        if (member == u"RegisterAdvertisement"_qs)
            ++advertisements;
        m_bus.send(message.createReply());
        return true;
    }

    // A central's call on the registered characteristic; the reply, once it came.
    QDBusMessage call(const QString& member, QList<QVariant> arguments)
    {
        // The application's bus name was taken from the sender of its registration, so the call
        // goes to the app connection just as one from bluetoothd would.
        QDBusMessage message = QDBusMessage::createMethodCall(application, characteristicPath(),
                                                              u"org.bluez.GattCharacteristic1"_qs, member);
        message.setArguments(arguments);
        // The wait keeps the event loop turning, which the application needs in order to handle
        // the call and reply.
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(message));
        waitUntil([&] { return watcher.isFinished(); });
        return watcher.reply();
    }
    QDBusMessage write(const QByteArray& value, quint16 offset = 0)
    {
        return call(u"WriteValue"_qs, {value, QVariant::fromValue(options(offset))});
    }
    QDBusMessage read(quint16 offset = 0)
    {
        return call(u"ReadValue"_qs, {QVariant::fromValue(options(offset))});
    }
    static QVariantMap options(quint16 offset)
    {
        // The offset is wrapped as a quint16 so that it travels as an unsigned 16-bit D-Bus value;
        // a plain int would arrive with another type.
        return {{u"offset"_qs, QVariant::fromValue(offset)},
                {u"device"_qs, QVariant::fromValue(QDBusObjectPath(devicePath))}};
    }

    QString characteristicPath() const
    {
        // Looks for the characteristic by its interface, so the tests do not depend on how the
        // application names its paths. Before a registration the result is empty.
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            if (it->contains(u"org.bluez.GattCharacteristic1"_qs))
                return it.key().path();
        }
        return {};
    }

    bool powered = true;
    QString application;
    QString root;
    Objects objects;
    int registrations = 0;
    int unregistrations = 0;
    int advertisements = 0;

private:
    QDBusConnection m_bus;
};

QString errorName(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
}

// Sets up the fake service and both connections for each test, and skips the test where there is
// no session bus.
class NearbyBluezTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        // Qt D-Bus has to know these nested map types before it can read the reply to
        // GetManagedObjects.
        qDBusRegisterMetaType<Interfaces>();
        qDBusRegisterMetaType<Objects>();
        fakeBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"velk-fake-bluez"_qs));
        appBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"velk-nearby-app"_qs));
        ASSERT_TRUE(fakeBus->registerService(u"org.bluez"_qs));
        bluez = std::make_unique<FakeBluez>(*fakeBus);
        // The object is registered for this one path and not for paths below or beside it, so
        // another adapter such as hci9 has nothing to answer for it.
        ASSERT_TRUE(fakeBus->registerVirtualObject(adapterPath, bluez.get()));
    }

    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped, and then there are no connections to close.
        if (!fakeBus)
            return;
        // The object comes off the bus before the fixture destroys the fake, so no call can reach
        // a deleted handler. Closing both named connections lets the next test open new ones under
        // the same names.
        fakeBus->unregisterObject(adapterPath);
        fakeBus->unregisterService(u"org.bluez"_qs);
        QDBusConnection::disconnectFromBus(u"velk-fake-bluez"_qs);
        QDBusConnection::disconnectFromBus(u"velk-nearby-app"_qs);
    }

    std::unique_ptr<QDBusConnection> fakeBus;
    std::unique_ptr<QDBusConnection> appBus;
    std::unique_ptr<FakeBluez> bluez;
    FakeTimerSource timers;
};

} // namespace

TEST_F(NearbyBluezTest, TheAdapterStateFollowsPoweredAndAMissingAdapterIsUnsupported)
{
    BluezGattPeripheral peripheral(*appBus);
    ASSERT_TRUE(waitUntil([&] { return peripheral.state() == BleCentralState::poweredOn; }));
    // The signal is sent by hand while the fake's own flag stays true, so the change to poweredOff
    // can come only from the signal's contents. Its arguments are the interface, the changed
    // properties and the list of invalidated ones.
    QDBusMessage changed = QDBusMessage::createSignal(adapterPath, u"org.freedesktop.DBus.Properties"_qs,
                                                      u"PropertiesChanged"_qs);
    changed << u"org.bluez.Adapter1"_qs << QVariantMap{{u"Powered"_qs, false}} << QStringList();
    fakeBus->send(changed);
    ASSERT_TRUE(waitUntil([&] { return peripheral.state() == BleCentralState::poweredOff; }));

    // BlueZ is on the bus but has no object at this path. That must end as unsupported instead of
    // staying unknown.
    BluezGattPeripheral missing(*appBus, u"/org/bluez/hci9"_qs);
    ASSERT_TRUE(waitUntil([&] { return missing.state() != BleCentralState::unknown; }));
    EXPECT_EQ(missing.state(), BleCentralState::unsupported);
    EXPECT_EQ(BluezGattPeripheral::centralFromDevicePath(devicePath), u"AA:BB:CC:DD:EE:01"_qs);
}

TEST_F(NearbyBluezTest, TheReceiverAnswersThroughBluezWithTheRefusalsByName)
{
    BluezGattPeripheral peripheral(*appBus, adapterPath, u"/org/velk/test"_qs);
    ASSERT_TRUE(waitUntil([&] { return peripheral.state() == BleCentralState::poweredOn; }));
    // Declared before the receiver, because the handler appends through a reference and the list
    // has to outlive it.
    QList<QByteArray> requests;
    auto started = startTask(NearbyBluetoothReceiver::start(
        peripheral, serviceText,
        [&requests](QByteArray request) -> QCoro::Task<QByteArray> {
            requests.append(request);
            co_return QByteArray(25, 'r');
        },
        timers));
    ASSERT_TRUE(waitUntil([&] { return started->done; }));
    ASSERT_FALSE(started->error) << errorMessage(started->error);
    const std::unique_ptr<NearbyBluetoothReceiver> receiver = std::move(*started->value);
    ASSERT_EQ(bluez->registrations, 1);
    EXPECT_EQ(bluez->advertisements, 1);
    ASSERT_EQ(bluez->objects.size(), 2);
    const QVariantMap characteristic = bluez->objects.value(QDBusObjectPath(bluez->characteristicPath()))
                                           .value(u"org.bluez.GattCharacteristic1"_qs);
    EXPECT_EQ(characteristic.value(u"UUID"_qs).toString(), u"b79b2404-f588-426f-8379-2da0041c0cb3"_qs);
    EXPECT_EQ(characteristic.value(u"Flags"_qs).toStringList(), (QStringList{u"read"_qs, u"write"_qs}));

    struct Case {
        const char* name;
        QByteArray value;
        quint16 offset;
        QString error;
    };
    // The order matters: the three refused writes come first and must leave nothing behind, and
    // the accepted header of 3 comes last, because the write after this loop continues that
    // message.
    const Case cases[] = {
        {"header of 0", QByteArray::fromHex("000000"), 0, BluezGattPeripheral::writeRefusal},
        {"at offset 1", QByteArray::fromHex("000003"), 1, BluezGattPeripheral::writeRefusal},
        {"empty", QByteArray(), 0, BluezGattPeripheral::writeRefusal},
        {"header of 3", QByteArray::fromHex("000003"), 0, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorName(bluez->write(c.value, c.offset)), c.error) << c.name;
    // Only the header has arrived, so there is no reply to read yet.
    EXPECT_EQ(errorName(bluez->read()), u"org.bluez.Error.NotPermitted"_qs);
    // The byte 01 leads a continuation and 616263 is "abc", the three bytes the header announced.
    // That completes the request, and the handler has received it by the time the write is
    // answered.
    EXPECT_EQ(errorName(bluez->write(QByteArray::fromHex("01616263"))), QString());
    EXPECT_EQ(requests, QList<QByteArray>{"abc"});

    // A read at an offset is refused without using up any of the reply, which is why the two reads
    // below still return it whole.
    EXPECT_EQ(errorName(bluez->read(1)), u"org.bluez.Error.NotPermitted"_qs);
    QByteArray buffer;
    for (int i = 0; i < 2; ++i) {
        const QDBusMessage piece = bluez->read();
        ASSERT_EQ(errorName(piece), QString());
        buffer += piece.arguments().value(0).toByteArray();
    }
    // The reply starts with its length in two bytes, 0x0019 for 25, followed by the 25 bytes
    // themselves. These 27 bytes come in two pieces, and a further read is refused because the
    // reply has been taken.
    EXPECT_EQ(buffer, QByteArray::fromHex("0019") + QByteArray(25, 'r'));
    EXPECT_EQ(errorName(bluez->read()), u"org.bluez.Error.NotPermitted"_qs);

    EXPECT_TRUE(completes(receiver->close()));
    // The unregister call reaches the fake through the bus, so it is waited for and not checked
    // right after the close.
    ASSERT_TRUE(waitUntil([&] { return bluez->unregistrations == 1; }));
}
