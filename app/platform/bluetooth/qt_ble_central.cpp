/*
 * Adapts the callback-based Qt Bluetooth module to the application's central interface. The
 * constructor fetches the module's function table and creates one module-side object whose
 * callbacks are re-emitted as this class's signals. Later calls go through the same table with
 * that object as handle, so a null handle is what marks the module as absent. Failures to start
 * reach the awaiting caller as BleCentralError.
 */
#include "platform/bluetooth/qt_ble_central.h"

#include "core/system/on_demand_library.h"
#include "platform/bluetooth_module/qt_bluetooth_central.h"

#include <QtDebug>

namespace velk {

namespace {

// Feeds both the struct's members and the table definition, so a new entry point is added here
// once.
#define VELK_BLUETOOTH_ENTRIES(X)                                                                            \
    X(velk_bluetooth_central_create)                                                                         \
    X(velk_bluetooth_central_state) X(velk_bluetooth_central_start) X(velk_bluetooth_central_stop)
struct QtBluetooth {
    VELK_BLUETOOTH_ENTRIES(VELK_ON_DEMAND_MEMBER)
};

// Qt Bluetooth's entry points; nullptr when the module cannot be loaded.
VELK_DEFINE_MODULE_TABLE(QtBluetooth, qtBluetooth, VELK_BLUETOOTH_ENTRIES, VELK_BLUETOOTH_MODULE,
                         "Bluetooth devices are not scanned")

BleCentralState bleCentralStateOf(QtBluetoothState state)
{
    switch (state) {
    case QtBluetoothState::unsupported:
        return BleCentralState::unsupported;
    case QtBluetoothState::poweredOff:
        return BleCentralState::poweredOff;
    case QtBluetoothState::poweredOn:
        return BleCentralState::poweredOn;
    }
    return BleCentralState::unknown;
}

} // namespace

QtBleCentral::QtBleCentral(QObject* parent) : BleCentral(parent)
{
    const QtBluetooth* bluetooth = qtBluetooth();
    if (!bluetooth) {
        // A damaged installation rather than the device: the user is told so.
        reportMissingModule();
        return;
    }
    QtBluetoothCallbacks callbacks;
    // The lambdas may capture this: m_central is a member, so the object holding them goes before
    // the QObject base they emit through.
    callbacks.onState = [this](QtBluetoothState state) { emit stateChanged(bleCentralStateOf(state)); };
    callbacks.onAdvertisement = [this](const QtBluetoothAdvertisement& heard) {
        emit advertised(BleAdvertisement{heard.peerId, heard.rssi, heard.localName, heard.serviceUuids});
    };
    callbacks.onError = [this](const QString& message) { emit errorOccurred(message); };
    m_central.reset(bluetooth->velk_bluetooth_central_create(&callbacks));
}

BleCentralState QtBleCentral::state() const
{
    if (!m_central)
        return BleCentralState::unsupported;
    // A non-null m_central implies the table was loaded, hence no second check.
    return bleCentralStateOf(qtBluetooth()->velk_bluetooth_central_state(m_central.get()));
}

QCoro::Task<> QtBleCentral::startDiscovery()
{
    if (!m_central)
        throw BleCentralError("Bluetooth support could not be loaded");
    QString failure;
    if (!qtBluetooth()->velk_bluetooth_central_start(m_central.get(), &failure))
        throw BleCentralError(failure.toStdString());
    co_return;
}

QCoro::Task<> QtBleCentral::stopDiscovery()
{
    if (m_central)
        qtBluetooth()->velk_bluetooth_central_stop(m_central.get());
    co_return;
}

QCoro::Task<bool> QtBleCentral::requestPermission()
{
    throw BleCentralError("this platform does not ask for Bluetooth access");
    // Never reached, but it makes the function a coroutine, so the throw surfaces when the task is
    // awaited instead of at the call.
    co_return false;
}

} // namespace velk
