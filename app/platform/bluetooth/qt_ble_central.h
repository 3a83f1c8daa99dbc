#pragma once

#include "platform/bluetooth/ble_central.h"

#include <QBluetoothDeviceInfo>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;

namespace velk {

// The central over Qt Bluetooth: discovery through QBluetoothDeviceDiscoveryAgent's low-energy
// method without a time limit, the state from QBluetoothLocalDevice. Qt 6.4 has no permission
// API, so no permission is ever asked for. Without an adapter (or without BlueZ or a system bus)
// the state is unsupported and a start fails at once; nothing here waits on the platform.
class QtBleCentral : public BleCentral {
    Q_OBJECT
public:
    explicit QtBleCentral(QObject* parent = nullptr);
    ~QtBleCentral() override;

    BleCentralState state() const override;
    QCoro::Task<> startDiscovery() override;
    QCoro::Task<> stopDiscovery() override;
    bool canRequestPermission() const override { return false; }
    QCoro::Task<bool> requestPermission() override;

    // The advertisement a discovery event stands for; none when it carries no strength (Qt
    // reports an unknown strength as 0).
    static std::optional<BleAdvertisement> advertisementOf(const QBluetoothDeviceInfo& info);

private:
    void ensureAgent();

    QBluetoothLocalDevice* m_local;
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
};

} // namespace velk
