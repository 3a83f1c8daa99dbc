#pragma once

#include "features/toolbox/domain/bluetooth/bluetooth_finder_reading.h"
#include "platform/bluetooth/ble_central.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace velk {

class TimerSource;

// Whether scanning is possible now.
enum class BluetoothFinderAvailability { initializing, ready, off, denied, unsupported };

// A discovery start or stop that the platform did not finish in time.
class BluetoothFinderTimeout : public std::runtime_error {
public:
    BluetoothFinderTimeout() : std::runtime_error("Bluetooth discovery did not answer in time") {}
};

// The Bluetooth finder's only contact with the platform's LE central: whether Bluetooth can be
// used, discovery on and off, and every advertisement turned into a reading. One per process.
//
// Start and stop go through one queue, so discovery is never started and stopped at the same
// time: each waits for the one before, and each is given 5 seconds before its caller sees a
// time-out (the platform call itself goes on). A start that completes after its time-out, when
// the last request was a stop, is stopped again: otherwise discovery would stay on with nobody
// listening.
class BluetoothFinderScanner : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds operationTimeout{5};

    // The process-wide scanner over the platform's central; made on the first call.
    static BluetoothFinderScanner* forPlatform();
    // A scanner over another central (tests and other hosts); the caller owns it.
    static std::unique_ptr<BluetoothFinderScanner> over(std::shared_ptr<BleCentral> central,
                                                        std::shared_ptr<TimerSource> timers);
    ~BluetoothFinderScanner() override;

    BluetoothFinderAvailability availability() const;
    bool canRequestPermission() const;

    // Both complete when the platform has done it; they throw BleCentralError or
    // BluetoothFinderTimeout. The queue goes on either way.
    QCoro::Task<> start();
    QCoro::Task<> stop();
    // Whether access was granted; throws where the platform cannot ask.
    QCoro::Task<bool> requestPermission();

    static BluetoothFinderAvailability availabilityOf(BleCentralState state);

    struct State;

signals:
    // One for each state change the central reports.
    void availabilityChanged(velk::BluetoothFinderAvailability availability);
    // One per usable advertisement while discovery runs.
    void readingReceived(const velk::BluetoothFinderReading& reading);
    // Discovery broke off.
    void failed(const QString& message);

private:
    BluetoothFinderScanner(std::shared_ptr<BleCentral> central, std::shared_ptr<TimerSource> timers);

    std::shared_ptr<State> m_state;
};

} // namespace velk
