#pragma once

#include "features/product_discovery/application/nearby/nearby_cancellation.h"
#include "features/product_discovery/domain/nearby/nearby_bluetooth_exchange.h"
#include "platform/bluetooth/gatt_peripheral.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velk {

class TimerSource;

// The characteristic every nearby service holds.
QUuid nearbyCharacteristicUuid();

// Completes once the adapter is powered on. An unknown state is waited out for at most 8 s (and
// until `cancellation`, when given). Throws NearbyStateError "Bluetooth is not available: <state>"
// or NearbyTimeoutError.
QCoro::Task<> requireNearbyBluetooth(GattPeripheral& peripheral, TimerSource& timers,
                                     std::optional<NearbyCancellation> cancellation = std::nullopt);

// Runs a platform call, gives it at most 4 s and swallows every failure and the time-out: the
// peer learns nothing more from our side failing to answer.
QCoro::Task<> ignoreNearbyBluetoothError(QCoro::Task<> action, TimerSource& timers);

// Serves the nearby GATT service: one characteristic that takes a request as a header and
// fragments and hands the reply back in 20-byte reads. Every refusal is Unlikely Error on writes
// and Read Not Permitted on reads; no failure text reaches the central. Lives on the thread that
// starts it; the peripheral and the timers must outlive it.
class NearbyBluetoothReceiver : public QObject {
public:
    using Handler = std::function<QCoro::Task<QByteArray>(QByteArray)>;
    using Clock = NearbyBluetoothExchanges::Clock;

    static constexpr std::chrono::milliseconds stateTimeout{8000};
    static constexpr std::chrono::milliseconds addServiceTimeout{8000};
    static constexpr std::chrono::milliseconds answerTimeout{4000};

    // Waits for Bluetooth, adds the service `serviceUuid` (a UUID text) and starts answering.
    // Throws NearbyFormatError for a UUID that does not read, the errors of
    // requireNearbyBluetooth, GattPeripheralError and NearbyTimeoutError; nothing stays added.
    // `clock` is a monotonic clock (a steady clock by default).
    static QCoro::Task<std::unique_ptr<NearbyBluetoothReceiver>> start(GattPeripheral& peripheral,
                                                                       QString serviceUuid, Handler handler,
                                                                       TimerSource& timers, Clock clock = {});
    ~NearbyBluetoothReceiver() override;

    QUuid serviceUuid() const { return m_service; }
    int openExchanges() const { return m_exchanges.size(); }
    bool isClosed() const { return m_closed; }

    // Stops answering and removes the service. Repeatable; only the first call does anything.
    QCoro::Task<> close();

private:
    NearbyBluetoothReceiver(GattPeripheral& peripheral, QUuid service, Handler handler, TimerSource& timers,
                            Clock clock);

    void onWrite(const GattWriteRequest& request);
    void onRead(const GattReadRequest& request);
    void answerWrite(quint64 request, quint8 code);
    QCoro::Task<> complete(GattWriteRequest request, quint64 exchange, QByteArray payload);

    QPointer<GattPeripheral> m_peripheral;
    QUuid m_service;
    Handler m_handler;
    TimerSource& m_timers;
    NearbyBluetoothExchanges m_exchanges;
    QMetaObject::Connection m_writes;
    QMetaObject::Connection m_reads;
    bool m_closed = false;
};

} // namespace velk
