#include "platform/bluetooth/qt_ble_central.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>

namespace velk {

QtBleCentral::QtBleCentral(QObject* parent) : BleCentral(parent), m_local(new QBluetoothLocalDevice(this))
{
    connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, this,
            [this] { emit stateChanged(state()); });
}

QtBleCentral::~QtBleCentral()
{
    if (m_agent && m_agent->isActive())
        m_agent->stop();
}

BleCentralState QtBleCentral::state() const
{
    if (!m_local->isValid())
        return BleCentralState::unsupported;
    return m_local->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? BleCentralState::poweredOff
                                                                        : BleCentralState::poweredOn;
}

void QtBleCentral::ensureAgent()
{
    if (m_agent)
        return;
    m_agent = new QBluetoothDeviceDiscoveryAgent(this);
    // Zero keeps discovery on until it is stopped.
    m_agent->setLowEnergyDiscoveryTimeout(0);
    const auto report = [this](const QBluetoothDeviceInfo& info) {
        if (const auto advertisement = advertisementOf(info))
            emit advertised(*advertisement);
    };
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, report);
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [report](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { report(info); });
    connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                // Switching the adapter off is a state, not a failure: the finder then asks the
                // user to turn it on rather than saying the scan broke.
                if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
                    emit stateChanged(BleCentralState::poweredOff);
                else
                    emit errorOccurred(m_agent->errorString());
            });
}

QCoro::Task<> QtBleCentral::startDiscovery()
{
    if (!m_local->isValid())
        throw BleCentralError("no Bluetooth adapter");
    ensureAgent();
    if (!(QBluetoothDeviceDiscoveryAgent::supportedDiscoveryMethods() &
          QBluetoothDeviceDiscoveryAgent::LowEnergyMethod))
        throw BleCentralError("Bluetooth LE discovery is not supported here");
    if (!m_agent->isActive())
        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError)
        throw BleCentralError(m_agent->errorString().toStdString());
    co_return;
}

QCoro::Task<> QtBleCentral::stopDiscovery()
{
    if (m_agent && m_agent->isActive())
        m_agent->stop();
    co_return;
}

QCoro::Task<bool> QtBleCentral::requestPermission()
{
    throw BleCentralError("this platform does not ask for Bluetooth access");
    co_return false;
}

std::optional<BleAdvertisement> QtBleCentral::advertisementOf(const QBluetoothDeviceInfo& info)
{
    const int rssi = info.rssi();
    if (rssi == 0)
        return std::nullopt;
    BleAdvertisement advertisement;
    advertisement.rssi = rssi;
    const QBluetoothAddress address = info.address();
    advertisement.peerId =
        address.isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces) : address.toString();
    // BlueZ names a device that advertised no name after its address, with dashes.
    QString name = info.name();
    const QString addressName = address.toString().replace(QLatin1Char(':'), QLatin1Char('-'));
    if (!name.isEmpty() && !(!address.isNull() && name.compare(addressName, Qt::CaseInsensitive) == 0))
        advertisement.localName = name;
    const QList<QBluetoothUuid> services = info.serviceUuids();
    advertisement.serviceUuids.reserve(services.size());
    for (const QBluetoothUuid& service : services)
        advertisement.serviceUuids.append(service);
    return advertisement;
}

} // namespace velk
