#pragma once

#include "platform/bluetooth/ble_central.h"

#include <QObject>

#include <memory>

namespace velk {

// The central over Qt Bluetooth: discovery through QBluetoothDeviceDiscoveryAgent's low-energy
// method without a time limit, the state from QBluetoothLocalDevice. Qt Bluetooth is in
// platform/bluetooth_module/, on Linux a module loaded when the first central is made. Qt 6.4 has
// no permission API, so no permission is ever asked for. Without the module, an adapter, BlueZ or
// a system bus the state is unsupported and a start fails at once; nothing here waits on the
// platform. Signals come from inside Qt's own, on the thread that made the central.
class QtBleCentral : public BleCentral {
    Q_OBJECT
public:
    explicit QtBleCentral(QObject* parent = nullptr);

    BleCentralState state() const override;
    QCoro::Task<> startDiscovery() override;
    QCoro::Task<> stopDiscovery() override;
    bool canRequestPermission() const override { return false; }
    QCoro::Task<bool> requestPermission() override;

private:
    // The module's central; none when the module could not be loaded.
    std::unique_ptr<QObject> m_central;
};

} // namespace velk
