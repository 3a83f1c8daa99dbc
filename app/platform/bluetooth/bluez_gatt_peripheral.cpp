/*
 * Exports GATT applications to bluetoothd over D-Bus and turns the calls that come back into
 * signals and replies. addService exports an Application, whose calls all go to handleCall, and
 * only then registers it. Queries about the tree and its properties are answered at once;
 * characteristic reads and writes are parked in m_pending under a number, signalled, and finished
 * by answerRead or answerWrite. Adapter power is followed separately, by one initial read and then
 * by change signals. Bus callbacks run while a coroutine is suspended, so the maps may differ
 * after a co_await.
 */
#include "platform/bluetooth/bluez_gatt_peripheral.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace velk {

namespace {

const QString gattManager = QStringLiteral("org.bluez.GattManager1");
const QString advertisingManager = QStringLiteral("org.bluez.LEAdvertisingManager1");
const QString gattService = QStringLiteral("org.bluez.GattService1");
const QString gattCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");
const QString advertisement = QStringLiteral("org.bluez.LEAdvertisement1");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");

using BluezInterfaces = QMap<QString, QVariantMap>;
using BluezObjects = QMap<QDBusObjectPath, BluezInterfaces>;

void registerBluezTypes()
{
    // The local static runs the registration once per process, however many peripherals are made.
    // QtDBus cannot marshal the nested maps of a GetManagedObjects reply without it.
    static const bool registered = [] {
        qDBusRegisterMetaType<BluezInterfaces>();
        qDBusRegisterMetaType<BluezObjects>();
        return true;
    }();
    Q_UNUSED(registered);
}

QString bluezUuidText(const QUuid& uuid)
{
    // QUuid adds braces by default, while BlueZ uses the bare form, such as
    // 0000180f-0000-1000-8000-00805f9b34fb.
    return uuid.toString(QUuid::WithoutBraces);
}

// The pending call's reply, once it came; the caller checks isError().
QCoro::Task<QDBusMessage> bluezCall(QDBusConnection bus, QDBusMessage call)
{
    // The bus and the message are taken by value, so the coroutine frame owns them while it is
    // suspended. The watcher lives in that frame too; the UI thread is not blocked.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished()) {
        auto finishing = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await finishing;
    }
    co_return watcher.reply();
}

QVariantMap bluezOptions(const QVariant& argument)
{
    // A map argument can arrive still marshalled as a QDBusArgument; qdbus_cast unpacks that and
    // also accepts a ready QVariantMap.
    return qdbus_cast<QVariantMap>(argument);
}

} // namespace

// One exported GATT application: an object manager at its root over one primary service with one
// read-and-write characteristic, and the advertisement that names the service.
class BluezGattPeripheral::Application : public QDBusVirtualObject {
public:
    // Members are initialized in declaration order, so root, servicePath and characteristicPath
    // must stay declared in that order. `this->root` is needed because the parameter of the same
    // name has already been moved from. A root ending in /app0 gives /app0/service0 and
    // /app0/service0/char0.
    Application(BluezGattPeripheral& owner, QString root, QUuid service, QUuid characteristic)
        : m_owner(owner), root(std::move(root)), servicePath(this->root + QStringLiteral("/service0")),
          characteristicPath(servicePath + QStringLiteral("/char0")),
          advertisementPath(this->root + QStringLiteral("/advertisement0")), service(service),
          characteristic(characteristic)
    {
    }

    // Only describes the object to introspecting clients; handleCall decides by itself what is
    // answered. A method added or changed there has to be changed here as well.
    QString introspect(const QString& path) const override
    {
        if (path == root)
            return QStringLiteral(
                "<interface name=\"org.freedesktop.DBus.ObjectManager\">"
                "<method name=\"GetManagedObjects\"><arg type=\"a{oa{sa{sv}}}\" direction=\"out\"/>"
                "</method></interface>");
        if (path == characteristicPath)
            return QStringLiteral("<interface name=\"org.bluez.GattCharacteristic1\">"
                                  "<method name=\"ReadValue\"><arg type=\"a{sv}\" direction=\"in\"/>"
                                  "<arg type=\"ay\" direction=\"out\"/></method>"
                                  "<method name=\"WriteValue\"><arg type=\"ay\" direction=\"in\"/>"
                                  "<arg type=\"a{sv}\" direction=\"in\"/></method></interface>");
        return {};
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // Returning false makes QtDBus answer the caller with an error, so handleCall must return
        // true once it has replied or parked the call.
        return m_owner.handleCall(*this, message);
    }

    // These property maps serve both GetManagedObjects and the Properties calls, which keeps the
    // two answers the same.
    QVariantMap serviceProperties() const
    {
        return {{QStringLiteral("UUID"), bluezUuidText(service)}, {QStringLiteral("Primary"), true}};
    }
    QVariantMap characteristicProperties() const
    {
        // "Service" must be the exact path the service is exported under, as it ties the
        // characteristic to it. The flag "write" is the write with response, which is why a write
        // has an answer to wait for.
        return {{QStringLiteral("UUID"), bluezUuidText(characteristic)},
                {QStringLiteral("Service"), QVariant::fromValue(QDBusObjectPath(servicePath))},
                {QStringLiteral("Flags"), QStringList{QStringLiteral("read"), QStringLiteral("write")}}};
    }
    QVariantMap advertisementProperties() const
    {
        return {{QStringLiteral("Type"), QStringLiteral("peripheral")},
                {QStringLiteral("ServiceUUIDs"), QStringList{bluezUuidText(service)}}};
    }

    // Stays valid because the peripheral owns its applications and deletes the remaining ones in
    // its destructor.
    BluezGattPeripheral& m_owner;
    const QString root;
    const QString servicePath;
    const QString characteristicPath;
    const QString advertisementPath;
    const QUuid service;
    const QUuid characteristic;
    // True while bluetoothd holds the advertisement: set when RegisterAdvertisement succeeds,
    // cleared by Release, and read by removeService to decide whether there is anything to
    // unregister.
    bool advertised = false;
};

BluezGattPeripheral::BluezGattPeripheral(QDBusConnection bus, QString adapterPath, QString objectRoot,
                                         QObject* parent)
    : GattPeripheral(parent), m_bus(std::move(bus)), m_adapterPath(std::move(adapterPath)),
      m_objectRoot(std::move(objectRoot))
{
    registerBluezTypes();
    // Subscribed before the first read, so a power change between the two is not missed.
    m_bus.connect(bluezService, m_adapterPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onAdapterProperties(QString, QVariantMap, QStringList)));
    // Not awaited: the coroutine runs up to its first suspension and goes on from the event loop.
    // Until the reply comes the state is `unknown`.
    readState();
}

BluezGattPeripheral::~BluezGattPeripheral()
{
    m_bus.disconnect(bluezService, m_adapterPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                     this, SLOT(onAdapterProperties(QString, QVariantMap, QStringList)));
    // These calls were marked for a delayed reply, so QtDBus will not answer them itself; without
    // an error their callers would wait for their timeout.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        m_bus.send(it->createErrorReply(writeRefusal, QStringLiteral("Service removed")));
    for (Application* application : std::as_const(m_applications)) {
        // Taken off the bus before deletion, so that no later call is routed to a deleted object.
        m_bus.unregisterObject(application->root, QDBusConnection::UnregisterTree);
        delete application;
    }
}

QString BluezGattPeripheral::centralFromDevicePath(const QString& path)
{
    // Takes the part after the last slash. A path whose last part lacks the "dev_" prefix comes
    // back unchanged, which includes the empty path of a request that names no device.
    const QString last = path.section(QLatin1Char('/'), -1);
    if (!last.startsWith(QLatin1String("dev_")))
        return path;
    return last.mid(4).replace(QLatin1Char('_'), QLatin1Char(':'));
}

void BluezGattPeripheral::setState(BleCentralState state)
{
    // Repeated reports of the same state stop here, so stateChanged means a real change. The
    // member is set before the signal, so a slot that calls state() sees the new value.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

QCoro::Task<> BluezGattPeripheral::readState()
{
    // The peripheral can be destroyed while the reply is awaited; the guard tells, and no member
    // may be touched after the co_await before it is checked.
    QPointer<BluezGattPeripheral> self(this);
    QDBusMessage call = QDBusMessage::createMethodCall(bluezService, m_adapterPath, propertiesInterface,
                                                       QStringLiteral("Get"));
    call << adapterInterface << QStringLiteral("Powered");
    auto calling = bluezCall(m_bus, call);
    const QDBusMessage reply = co_await calling;
    if (!self)
        co_return;
    // Only a denied access counts as `unauthorized`; the other errors count as `unsupported`. A
    // later PropertiesChanged signal can still move the state on from either.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // No bluetoothd or no adapter: nothing to wait for.
        self->setState(reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
                           ? BleCentralState::unauthorized
                           : BleCentralState::unsupported);
        co_return;
    }
    // Properties.Get wraps its result in a variant, hence the double unpacking. A reply without a
    // usable value reads as false and so as powered off.
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    self->setState(value.toBool() ? BleCentralState::poweredOn : BleCentralState::poweredOff);
}

void BluezGattPeripheral::onAdapterProperties(const QString& interface, const QVariantMap& changed,
                                              const QStringList&)
{
    // The signal also reports other properties. The contains check matters because a missing
    // "Powered" would read as false and wrongly switch the state to powered off.
    if (interface != adapterInterface || !changed.contains(QStringLiteral("Powered")))
        return;
    setState(changed.value(QStringLiteral("Powered")).toBool() ? BleCentralState::poweredOn
                                                               : BleCentralState::poweredOff);
}

// Dispatches by interface first, then by path and member. Calls that match nothing return false.
bool BluezGattPeripheral::handleCall(Application& application, const QDBusMessage& message)
{
    const QString path = message.path();
    const QString interface = message.interface();
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();

    if (interface == objectManagerInterface && member == QLatin1String("GetManagedObjects")) {
        BluezObjects objects;
        // The root lists the service and the characteristic but not the advertisement, which is
        // registered with a manager of its own.
        if (path == application.root) {
            objects[QDBusObjectPath(application.servicePath)][gattService] = application.serviceProperties();
            objects[QDBusObjectPath(application.characteristicPath)][gattCharacteristic] =
                application.characteristicProperties();
        } else if (path == application.advertisementPath) {
            // The advertising manager may read the advertisement as a tree of its own.
            objects[QDBusObjectPath(application.advertisementPath)][advertisement] =
                application.advertisementProperties();
        } else {
            return false;
        }
        m_bus.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }
    if (interface == propertiesInterface) {
        QString owner;
        QVariantMap properties;
        if (path == application.servicePath) {
            owner = gattService;
            properties = application.serviceProperties();
        } else if (path == application.characteristicPath) {
            owner = gattCharacteristic;
            properties = application.characteristicProperties();
        } else if (path == application.advertisementPath) {
            owner = advertisement;
            properties = application.advertisementProperties();
        } else {
            return false;
        }
        // QList::value gives an empty variant for a missing argument, so a call without an
        // interface name matches no owner instead of reading out of range.
        const QString asked = arguments.value(0).toString();
        if (member == QLatin1String("GetAll")) {
            // Asking for another interface is no error here: it gets an empty map, whereas Get
            // below answers InvalidArgs.
            m_bus.send(message.createReply(QVariant::fromValue(asked == owner ? properties : QVariantMap())));
            return true;
        }
        if (member == QLatin1String("Get")) {
            const QString name = arguments.value(1).toString();
            if (asked != owner || !properties.contains(name)) {
                m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                    QStringLiteral("No such property")));
                return true;
            }
            // The reply of Get must have the D-Bus type variant; without the QDBusVariant wrapper
            // a text would go out as a plain string.
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
            return true;
        }
        return false;
    }
    // BlueZ calls Release when it has dropped the advertisement by itself. Clearing the flag keeps
    // removeService from unregistering it again.
    if (interface == advertisement && member == QLatin1String("Release") &&
        path == application.advertisementPath) {
        application.advertised = false;
        m_bus.send(message.createReply());
        return true;
    }
    if (interface != gattCharacteristic || path != application.characteristicPath)
        return false;

    const bool read = member == QLatin1String("ReadValue");
    const bool write = member == QLatin1String("WriteValue");
    // ReadValue carries only the options, WriteValue the value and then the options. The count is
    // checked first because the position of the options, 0 or 1, depends on it.
    if ((!read && !write) || arguments.size() != (read ? 1 : 2))
        return false;
    const QVariantMap options = bluezOptions(arguments.value(read ? 0 : 1));
    const QString device = options.value(QStringLiteral("device")).value<QDBusObjectPath>().path();
    const QString central = centralFromDevicePath(device);
    // A missing offset reads as 0, the start of the value.
    const int offset = int(options.value(QStringLiteral("offset")).toUInt());
    // Answered later, by answerRead or answerWrite.
    message.setDelayedReply(true);
    const quint64 id = m_nextRequest++;
    // Stored before the signal is emitted, because a slot may answer straight away and the answer
    // functions throw for a number that is not in the map.
    m_pending.insert(id, message);
    if (read) {
        emit readRequested(GattReadRequest{id, application.characteristic, central, offset});
    } else {
        emit writeRequested(GattWriteRequest{id, application.characteristic, central, offset,
                                             arguments.value(0).toByteArray()});
    }
    return true;
}

QCoro::Task<> BluezGattPeripheral::addService(QUuid service, QUuid characteristic)
{
    // Inside a coroutine a throw is kept in the task and reaches the caller when it awaits the
    // result.
    if (m_applications.contains(service))
        throw GattPeripheralError("service already added");
    QPointer<BluezGattPeripheral> self(this);
    // Each attempt takes a new number (app0, app1 and so on), so the path of a failed or removed
    // application is not used again by this peripheral.
    const QString root = m_objectRoot + QStringLiteral("/app") + QString::number(m_nextApplication++);
    auto* application = new Application(*this, root, service, characteristic);
    // SubPath hands the calls for all paths below the root to this one object. The export has to
    // come before RegisterApplication, during which bluetoothd asks the root for its managed
    // objects.
    if (!m_bus.registerVirtualObject(root, application, QDBusConnection::SubPath)) {
        delete application;
        throw GattPeripheralError("GATT application could not be exported");
    }
    // Entered before the first suspension, so a second addService for the same UUID is refused
    // even while this one is still registering.
    m_applications.insert(service, application);

    QDBusMessage registration = QDBusMessage::createMethodCall(bluezService, m_adapterPath, gattManager,
                                                               QStringLiteral("RegisterApplication"));
    registration << QVariant::fromValue(QDBusObjectPath(root)) << QVariantMap();
    auto registering = bluezCall(m_bus, registration);
    // The wait must not block the thread: bluetoothd's GetManagedObjects call is served by the
    // event loop before this reply can come.
    const QDBusMessage registered = co_await registering;
    // The destructor has deleted the application as well, so nothing is left to undo.
    if (!self)
        co_return;
    if (registered.type() == QDBusMessage::ErrorMessage) {
        // removeService may have taken and deleted the application during the wait, and another
        // may stand under the same UUID. Only an entry that is still this one is cleaned up; the
        // error is thrown either way.
        if (self->m_applications.value(service) == application) {
            self->m_applications.remove(service);
            self->m_bus.unregisterObject(root, QDBusConnection::UnregisterTree);
            delete application;
        }
        throw GattPeripheralError(registered.errorName().toStdString());
    }

    // Advertising lets the phone find the service; without it a paired phone still connects.
    QDBusMessage advertising = QDBusMessage::createMethodCall(bluezService, m_adapterPath, advertisingManager,
                                                              QStringLiteral("RegisterAdvertisement"));
    advertising << QVariant::fromValue(QDBusObjectPath(application->advertisementPath)) << QVariantMap();
    auto advertisingCall = bluezCall(m_bus, advertising);
    const QDBusMessage advertised = co_await advertisingCall;
    // A refused advertisement does not make addService fail; it only leaves the flag false. The
    // entry is checked again because the service can be removed during this wait too.
    if (self && self->m_applications.value(service) == application)
        application->advertised = advertised.type() != QDBusMessage::ErrorMessage;
}

QCoro::Task<> BluezGattPeripheral::removeService(QUuid service)
{
    // Taking the entry out first makes the service unknown at once: a second removal finds nothing
    // and returns without an error, and the UUID can be added again.
    Application* application = m_applications.take(service);
    if (!application)
        co_return;
    QDBusConnection bus = m_bus;
    // The paths and the flag are copied because the application is deleted before the calls that
    // need them.
    const QString root = application->root;
    const QString advertisementPath = application->advertisementPath;
    const bool advertised = application->advertised;
    bus.unregisterObject(root, QDBusConnection::UnregisterTree);
    delete application;
    if (advertised) {
        QDBusMessage call = QDBusMessage::createMethodCall(bluezService, m_adapterPath, advertisingManager,
                                                           QStringLiteral("UnregisterAdvertisement"));
        call << QVariant::fromValue(QDBusObjectPath(advertisementPath));
        auto unadvertising = bluezCall(bus, call);
        // The reply is not looked at: a failure to withdraw the advertisement must not keep the
        // application from being unregistered below.
        co_await unadvertising;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(bluezService, m_adapterPath, gattManager,
                                                       QStringLiteral("UnregisterApplication"));
    call << QVariant::fromValue(QDBusObjectPath(root));
    auto unregistering = bluezCall(bus, call);
    const QDBusMessage reply = co_await unregistering;
    // By now the service is gone on this side whatever bluetoothd says, so the error is a report
    // and calling removeService again does not retry.
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw GattPeripheralError(reply.errorName().toStdString());
}

QCoro::Task<> BluezGattPeripheral::answerWrite(quint64 request, quint8 attError)
{
    if (!m_pending.contains(request))
        throw GattPeripheralError("unknown request");
    // The request is used up here, even if sending fails below; a second answer for the same
    // number throws "unknown request".
    const QDBusMessage message = m_pending.take(request);
    // Three outcomes only: success gives an empty reply, readNotPermitted its own error name, and
    // every other ATT code the general refusal, so the exact code is lost.
    const QDBusMessage reply = attError == GattAtt::success ? message.createReply()
                               : attError == GattAtt::readNotPermitted
                                   ? message.createErrorReply(readRefusal, QStringLiteral("Not permitted"))
                                   : message.createErrorReply(writeRefusal, QStringLiteral("Refused"));
    if (!m_bus.send(reply))
        throw GattPeripheralError("answer not sent");
    // Nothing is awaited above; this statement is what makes the function a coroutine, so its
    // errors arrive through the task.
    co_return;
}

QCoro::Task<> BluezGattPeripheral::answerRead(quint64 request, quint8 attError, QByteArray value)
{
    if (!m_pending.contains(request))
        throw GattPeripheralError("unknown request");
    const QDBusMessage message = m_pending.take(request);
    // Errors map as in answerWrite. The value is sent as given: the offset passed with the read
    // request is not applied here, so the caller has to allow for it.
    const QDBusMessage reply = attError == GattAtt::success ? message.createReply(QVariant::fromValue(value))
                               : attError == GattAtt::readNotPermitted
                                   ? message.createErrorReply(readRefusal, QStringLiteral("Not permitted"))
                                   : message.createErrorReply(writeRefusal, QStringLiteral("Refused"));
    if (!m_bus.send(reply))
        throw GattPeripheralError("answer not sent");
    co_return;
}

GattPeripheral* systemGattPeripheral()
{
    // The application object owns the peripheral and deletes it; a QPointer then reads null
    // instead of dangling. Call this only once the QCoreApplication exists, or the peripheral gets
    // no parent.
    static QPointer<GattPeripheral> peripheral;
    if (!peripheral)
        peripheral =
            new BluezGattPeripheral(QDBusConnection::systemBus(), QStringLiteral("/org/bluez/hci0"),
                                    QStringLiteral("/org/velk/nearby"), QCoreApplication::instance());
    return peripheral;
}

} // namespace velk
