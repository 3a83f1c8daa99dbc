#pragma once

#include "platform/bluetooth/ble_central.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <stdexcept>

namespace velk {

// ATT error codes a peripheral answers requests with.
namespace GattAtt {
constexpr quint8 success = 0x00;
constexpr quint8 readNotPermitted = 0x02;
constexpr quint8 unlikelyError = 0x0E;
} // namespace GattAtt

// A central's write of a characteristic value, waiting for its answer.
struct GattWriteRequest {
    quint64 id = 0;
    QUuid characteristic;
    // The central's identifier, made from its Bluetooth address.
    QString central;
    int offset = 0;
    QByteArray value;
};

// A central's read of a characteristic value, waiting for its answer.
struct GattReadRequest {
    quint64 id = 0;
    QUuid characteristic;
    QString central;
    int offset = 0;
};

// A failure of the platform's GATT server: a service it could not add, an answer it could not send.
class GattPeripheralError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's Bluetooth LE peripheral, as far as the nearby receiver needs it: the adapter's
// state, one primary service per call with a single read-and-write characteristic (with response,
// no descriptors), and every read and write handed up to be answered one by one, with a value or an
// ATT error. Qt's own peripheral cannot refuse a write or answer each read, hence this seam.
class GattPeripheral : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual BleCentralState state() const = 0;
    // Both throw GattPeripheralError when the platform refuses.
    virtual QCoro::Task<> addService(QUuid service, QUuid characteristic) = 0;
    virtual QCoro::Task<> removeService(QUuid service) = 0;
    // `attError` is GattAtt::success or an ATT code. Throws GattPeripheralError when the request
    // is unknown or the answer cannot be sent.
    virtual QCoro::Task<> answerWrite(quint64 request, quint8 attError) = 0;
    // `value` is sent when `attError` is GattAtt::success.
    virtual QCoro::Task<> answerRead(quint64 request, quint8 attError, QByteArray value) = 0;

signals:
    void stateChanged(velk::BleCentralState state);
    void writeRequested(const velk::GattWriteRequest& request);
    void readRequested(const velk::GattReadRequest& request);
};

// The state's name in "Bluetooth is not available: <name>".
QString bleCentralStateName(BleCentralState state);

} // namespace velk
