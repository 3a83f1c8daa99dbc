/*
 * Wraps Qt's local adapter and its device discovery agent in one QObject, reached from outside
 * through the C functions at the end. Creation only watches the adapter; the first start that
 * finds a valid adapter builds the agent and connects its signals. Discovered and updated devices
 * are then converted to plain advertisements and passed to the callbacks, while adapter changes
 * and errors take their own callbacks. The handle given to the functions must come from the create
 * function, as they cast it unchecked.
 */
#include "platform/bluetooth_module/qt_bluetooth_central.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>

namespace velk {

namespace {

// QObject gives it child ownership, a connection context and a virtual destructor, so deleting it
// through the base pointer still runs the cleanup below.
class QtBluetoothCentral : public QObject {
public:
    explicit QtBluetoothCentral(QtBluetoothCallbacks callbacks)
        : m_callbacks(std::move(callbacks)), m_local(new QBluetoothLocalDevice(this))
    {
        // The mode in the signal is ignored and state() asked again, so an adapter no longer valid
        // is told as unsupported.
        connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, this,
                [this] { m_callbacks.onState(state()); });
    }

    ~QtBluetoothCentral() override
    {
        // Nothing is told from here on: the listener is going away.
        m_local->disconnect(this);
        if (m_agent) {
            m_agent->disconnect(this);
            if (m_agent->isActive())
                m_agent->stop();
        }
    }

    QtBluetoothState state() const
    {
        if (!m_local->isValid())
            return QtBluetoothState::unsupported;
        return m_local->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? QtBluetoothState::poweredOff
                                                                            : QtBluetoothState::poweredOn;
    }

    // False, with the reason, when the platform refuses.
    bool start(QString& failure)
    {
        if (!m_local->isValid()) {
            failure = QStringLiteral("no Bluetooth adapter");
            return false;
        }
        ensureAgent();
        if (!(QBluetoothDeviceDiscoveryAgent::supportedDiscoveryMethods() &
              QBluetoothDeviceDiscoveryAgent::LowEnergyMethod)) {
            failure = QStringLiteral("Bluetooth LE discovery is not supported here");
            return false;
        }
        // A second start while scanning skips this and still returns true as long as no error is
        // recorded.
        if (!m_agent->isActive())
            m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        // Catches a refusal known as soon as start() returns; later failures arrive through
        // errorOccurred.
        if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
            failure = m_agent->errorString();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_agent && m_agent->isActive())
            m_agent->stop();
    }

private:
    void ensureAgent()
    {
        if (m_agent)
            return;
        m_agent = new QBluetoothDeviceDiscoveryAgent(this);
        // Zero keeps discovery on until it is stopped.
        m_agent->setLowEnergyDiscoveryTimeout(0);
        const auto report = [this](const QBluetoothDeviceInfo& info) {
            QtBluetoothAdvertisement advertisement;
            if (velk_bluetooth_advertisement_of(&info, &advertisement))
                m_callbacks.onAdvertisement(advertisement);
        };
        // Both signals share report, so a device already found is told again when its data, such
        // as signal strength, changes.
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, report);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [report](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { report(info); });
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                    // Switching the adapter off is a state, not a failure: the finder then asks the
                    // user to turn it on rather than saying the scan broke.
                    if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
                        m_callbacks.onState(QtBluetoothState::poweredOff);
                    else
                        m_callbacks.onError(m_agent->errorString());
                });
    }

    QtBluetoothCallbacks m_callbacks;
    QBluetoothLocalDevice* m_local;
    // Null until the first start that finds an adapter; a child of this object, which deletes it.
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
};

} // namespace

} // namespace velk

QObject* velk_bluetooth_central_create(velk::QtBluetoothCallbacks* callbacks)
{
    return new velk::QtBluetoothCentral(std::move(*callbacks));
}

velk::QtBluetoothState velk_bluetooth_central_state(const QObject* central)
{
    return static_cast<const velk::QtBluetoothCentral*>(central)->state();
}

bool velk_bluetooth_central_start(QObject* central, QString* failure)
{
    return static_cast<velk::QtBluetoothCentral*>(central)->start(*failure);
}

void velk_bluetooth_central_stop(QObject* central)
{
    static_cast<velk::QtBluetoothCentral*>(central)->stop();
}

bool velk_bluetooth_advertisement_of(const QBluetoothDeviceInfo* info,
                                     velk::QtBluetoothAdvertisement* advertisement)
{
    const int rssi = info->rssi();
    // An RSSI of -60 goes on, while 0 returns false and leaves the output untouched.
    if (rssi == 0)
        return false;
    velk::QtBluetoothAdvertisement heard;
    heard.rssi = rssi;
    const QBluetoothAddress address = info->address();
    heard.peerId = address.isNull() ? info->deviceUuid().toString(QUuid::WithoutBraces) : address.toString();
    // BlueZ names a device that advertised no name after its address, with dashes.
    const QString name = info->name();
    const QString addressName = address.toString().replace(QLatin1Char(':'), QLatin1Char('-'));
    // The null check matters where addresses are hidden: there is then no address to compare with,
    // and the name is kept as it is.
    if (!name.isEmpty() && !(!address.isNull() && name.compare(addressName, Qt::CaseInsensitive) == 0))
        heard.localName = name;
    const QList<QBluetoothUuid> services = info->serviceUuids();
    heard.serviceUuids.reserve(services.size());
    // Copied one by one because a QList of QBluetoothUuid does not convert to a QList of QUuid,
    // though each element does.
    for (const QBluetoothUuid& service : services)
        heard.serviceUuids.append(service);
    *advertisement = std::move(heard);
    return true;
}
