#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <optional>

class QBluetoothDeviceInfo;

// Qt Bluetooth behind the application's central (platform/bluetooth/qt_ble_central.h). On Linux
// this folder is a module of its own, loaded when the Bluetooth finder first scans: loading Qt
// Bluetooth with the application cost every start. Nothing here throws or calls into the
// application; failures come back as messages.

namespace velk {

// The adapter as Qt reports it.
enum class QtBluetoothState { unsupported, poweredOff, poweredOn };

// One advertisement as Qt heard it.
struct QtBluetoothAdvertisement {
    // The device's address, or its identifier where the platform hides addresses.
    QString peerId;
    int rssi = 0;
    // None when the device advertised no name.
    std::optional<QString> localName;
    QList<QUuid> serviceUuids;
};

// What a central tells, each from inside Qt's signal on the thread that made it.
struct QtBluetoothCallbacks {
    std::function<void(velk::QtBluetoothState)> onState;
    // Only while discovery runs.
    std::function<void(const velk::QtBluetoothAdvertisement&)> onAdvertisement;
    // Discovery broke off after it had started.
    std::function<void(const QString&)> onError;
};

} // namespace velk

// A central over QBluetoothLocalDevice and a low-energy discovery agent that runs until stopped.
// The callbacks are moved from; deleting the result stops discovery and tells nothing more.
extern "C" Q_DECL_EXPORT QObject* velk_bluetooth_central_create(velk::QtBluetoothCallbacks* callbacks);

extern "C" Q_DECL_EXPORT velk::QtBluetoothState velk_bluetooth_central_state(const QObject* central);

// Starts discovery unless it runs. False, with the reason in `failure`, when the platform refuses.
extern "C" Q_DECL_EXPORT bool velk_bluetooth_central_start(QObject* central, QString* failure);

extern "C" Q_DECL_EXPORT void velk_bluetooth_central_stop(QObject* central);

// The advertisement a discovery event stands for; false when it carries no strength (Qt reports
// an unknown strength as 0).
extern "C" Q_DECL_EXPORT bool velk_bluetooth_advertisement_of(const QBluetoothDeviceInfo* info,
                                                              velk::QtBluetoothAdvertisement* advertisement);
