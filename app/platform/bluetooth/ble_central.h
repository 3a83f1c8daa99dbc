#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <stdexcept>

namespace velk {

// What the platform's Bluetooth LE central reports about itself.
enum class BleCentralState { unknown, unsupported, unauthorized, poweredOff, poweredOn };

// One advertisement as the central heard it.
struct BleAdvertisement {
    // The advertising device's identifier in text form (its address on Linux and Windows).
    QString peerId;
    // Received strength in dBm as reported; 127 means none was available.
    int rssi = 0;
    // None when the advertisement carries no local name.
    std::optional<QString> localName;
    // Service identifiers in the order the central reports them.
    QList<QUuid> serviceUuids;
};

// A failure the central reports: a start or stop it could not do, a request it cannot make.
class BleCentralError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's Bluetooth LE central, as far as scanning needs it: its state, discovery of
// advertising devices without a service filter, and a permission request. Nothing connects.
class BleCentral : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual BleCentralState state() const = 0;
    // Both throw BleCentralError when the platform refuses.
    virtual QCoro::Task<> startDiscovery() = 0;
    virtual QCoro::Task<> stopDiscovery() = 0;
    // Whether the platform lets the application ask for Bluetooth access.
    virtual bool canRequestPermission() const = 0;
    // Whether access was granted; throws BleCentralError where the platform cannot ask.
    virtual QCoro::Task<bool> requestPermission() = 0;

signals:
    void stateChanged(velk::BleCentralState state);
    // Only while discovery runs.
    void advertised(const velk::BleAdvertisement& advertisement);
    // Discovery broke off after it had started.
    void errorOccurred(const QString& message);
};

} // namespace velk
