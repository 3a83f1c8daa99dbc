/*
 * Turns Bluetooth discovery on and off through a serial queue and translates the central's states
 * and advertisements into the finder's own types. A request records itself as the latest, then
 * queues an operation; when its turn comes, one coroutine makes the platform call while another
 * waits for that call or a timer, whichever settles the shared operation object first. The waiting
 * coroutine then returns or throws to the caller, while the other may still be following a slow
 * platform call. Advertisements bypass the queue: they are checked, classified and emitted
 * directly from the central's signal.
 */
#include "features/toolbox/data/bluetooth_finder_scanner.h"

#include "core/system/serial_queue.h"
#include "core/system/timer_source.h"
#include "platform/bluetooth/qt_ble_central.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QUuid>

#include <algorithm>
#include <iterator>
#include <optional>

namespace velk {

namespace detail {
// One queued start or stop: settles once, with the platform's outcome or with the time-out.
class BluetoothFinderOperation : public QObject {
    Q_OBJECT
public:
    bool isSettled() const { return m_settled; }
    bool timedOut() const { return m_timedOut; }
    std::exception_ptr error() const { return m_error; }
    void finish(std::exception_ptr error)
    {
        if (m_settled)
            return;
        // Stored before settle(), because the signal can resume the waiting coroutine at once, and
        // that reads the error straight away.
        m_error = std::move(error);
        settle();
    }
    void timeOut()
    {
        if (m_settled)
            return;
        m_timedOut = true;
        settle();
    }

signals:
    void settled();

private:
    void settle()
    {
        // The flag goes up before the signal, so whichever of finish() and timeOut() comes second
        // sees it and changes nothing. An operation therefore never has both a time-out and an
        // error.
        m_settled = true;
        emit settled();
    }
    bool m_settled = false;
    bool m_timedOut = false;
    std::exception_ptr m_error;
};
} // namespace detail

enum class BluetoothFinderRequest { none, start, stop };

// Held through shared pointers by the scanner, the queued calls and the running coroutines, so an
// operation under way can end after the scanner is gone.
struct BluetoothFinderScanner::State {
    std::shared_ptr<BleCentral> central;
    std::shared_ptr<TimerSource> timers;
    SerialQueue queue;
    // What the caller asked for last, so a late start can be undone.
    BluetoothFinderRequest lastRequest = BluetoothFinderRequest::none;
};

namespace {

// The 16-bit id a UUID stands for: 0000xxxx-0000-1000-8000-00805F9B34FB, the Bluetooth Base UUID
// with xxxx in its first field. An advertisement's short ids arrive in this long form.
std::optional<quint16> bluetoothScannerShortId(const QUuid& uuid)
{
    static const QUuid base(0x00000000, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);
    // Everything but the low 16 bits of the first field must match the base.
    // 0000180D-0000-1000-8000-00805F9B34FB gives 0x180D, while a first field of 0001180D is
    // refused, since cutting it to 16 bits would yield the same id.
    if ((uuid.data1 & 0xFFFF0000u) != 0 || uuid.data2 != base.data2 || uuid.data3 != base.data3 ||
        !std::equal(std::begin(uuid.data4), std::end(uuid.data4), std::begin(base.data4)))
        return std::nullopt;
    return quint16(uuid.data1);
}

// Only 16-bit ids decide.
BluetoothFinderDeviceKind bluetoothScannerDeviceKind(const QList<QUuid>& services)
{
    // The first recognised id in list order wins: 0x1812 followed by 0x180D gives input, not
    // heartRate. Unrecognised ids are passed over.
    for (const QUuid& service : services) {
        const std::optional<quint16> id = bluetoothScannerShortId(service);
        if (!id)
            continue;
        switch (*id) {
        case 0x180D:
            return BluetoothFinderDeviceKind::heartRate;
        case 0x1812:
            return BluetoothFinderDeviceKind::input;
        case 0x184E:
        case 0x1850:
            return BluetoothFinderDeviceKind::audio;
        default:
            break;
        }
    }
    return BluetoothFinderDeviceKind::generic;
}

std::optional<BluetoothFinderReading> bluetoothScannerReadingOf(const BleAdvertisement& advertisement)
{
    // 127 means the strength was not available.
    if (advertisement.rssi < -127 || advertisement.rssi > 126)
        return std::nullopt;
    BluetoothFinderReading reading;
    reading.id = advertisement.peerId;
    reading.rssi = advertisement.rssi;
    if (advertisement.localName)
        reading.name = advertisement.localName->trimmed();
    reading.kind = bluetoothScannerDeviceKind(advertisement.serviceUuids);
    return reading;
}

} // namespace

// Free functions with linkage: coroutine frames hold no file-private types in a unity build.
QCoro::Task<> bluetoothFinderRunOperation(std::shared_ptr<BluetoothFinderScanner::State> state,
                                          BluetoothFinderRequest request);

// Follows the platform call to its end, also past the caller's time-out.
QCoro::Task<> bluetoothFinderWatchOperation(std::shared_ptr<BluetoothFinderScanner::State> state,
                                            BluetoothFinderRequest request,
                                            std::shared_ptr<detail::BluetoothFinderOperation> operation)
{
    std::exception_ptr error;
    try {
        // Both the call and the wait are inside the try, so a failure on starting and one reported
        // later end up in the same place.
        auto discovery = request == BluetoothFinderRequest::start ? state->central->startDiscovery()
                                                                  : state->central->stopDiscovery();
        co_await discovery;
    } catch (...) {
        error = std::current_exception();
    }
    // An unsettled operation still has a waiting caller, who gets the result. Otherwise the caller
    // has already seen the time-out and a late error is dropped. Example: a start times out at 5
    // seconds, a stop is requested, and the start succeeds at 7; lastRequest is then stop, so
    // another stop is queued. Had a new start been requested instead, discovery would stay on.
    if (!operation->isSettled()) {
        operation->finish(error);
        co_return;
    }
    // A start that came in after its time-out, when a stop was asked for since: stop again.
    if (request == BluetoothFinderRequest::start && !error &&
        state->lastRequest == BluetoothFinderRequest::stop)
        state->queue.run(
            [state] { return bluetoothFinderRunOperation(state, BluetoothFinderRequest::stop); });
}

QCoro::Task<> bluetoothFinderRunOperation(std::shared_ptr<BluetoothFinderScanner::State> state,
                                          BluetoothFinderRequest request)
{
    auto operation = std::make_shared<detail::BluetoothFinderOperation>();
    // Deliberately not awaited: a QCoro task starts running at once and carries on after its Task
    // object is dropped. Its by-value parameters keep the state and the operation alive until the
    // platform answers.
    bluetoothFinderWatchOperation(state, request, operation);
    // If the platform call ended without suspending, the signal has already been emitted, and
    // waiting for it now would never finish.
    if (!operation->isSettled()) {
        std::weak_ptr<detail::BluetoothFinderOperation> weak = operation;
        // The limit counts from the operation's turn, not from the request: a stop queued behind a
        // start that hangs may fail only after about 10 seconds. The callback holds a weak
        // pointer, so a late timer does nothing once the operation is gone.
        const auto limit = state->timers->startSingleShot(BluetoothFinderScanner::operationTimeout, [weak] {
            if (const auto pending = weak.lock())
                pending->timeOut();
        });
        auto settledSignal = qCoro(operation.get(), &detail::BluetoothFinderOperation::settled);
        co_await settledSignal;
    }
    if (operation->timedOut())
        throw BluetoothFinderTimeout();
    if (operation->error())
        std::rethrow_exception(operation->error());
}

BluetoothFinderScanner::BluetoothFinderScanner(std::shared_ptr<BleCentral> central,
                                               std::shared_ptr<TimerSource> timers)
    : m_state(std::make_shared<State>())
{
    m_state->central = std::move(central);
    m_state->timers = std::move(timers);
    // The connections use this scanner as their context, so they end with it even when a running
    // operation keeps the central alive.
    BleCentral* c = m_state->central.get();
    connect(c, &BleCentral::stateChanged, this,
            [this](BleCentralState state) { emit availabilityChanged(availabilityOf(state)); });
    connect(c, &BleCentral::advertised, this, [this](const BleAdvertisement& advertisement) {
        if (const auto reading = bluetoothScannerReadingOf(advertisement))
            emit readingReceived(*reading);
    });
    connect(c, &BleCentral::errorOccurred, this, &BluetoothFinderScanner::failed);
}

BluetoothFinderScanner::~BluetoothFinderScanner() = default;

BluetoothFinderScanner* BluetoothFinderScanner::forPlatform()
{
    // Parented to the application, so it goes before the platform's Bluetooth objects would be
    // torn down at exit.
    static BluetoothFinderScanner* const scanner = [] {
        // The application object must exist before the first call, because it becomes the owner;
        // without it the scanner would have no parent to delete it.
        auto* made =
            new BluetoothFinderScanner(std::make_shared<QtBleCentral>(), std::make_shared<QtTimerSource>());
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return scanner;
}

std::unique_ptr<BluetoothFinderScanner> BluetoothFinderScanner::over(std::shared_ptr<BleCentral> central,
                                                                     std::shared_ptr<TimerSource> timers)
{
    return std::unique_ptr<BluetoothFinderScanner>(
        new BluetoothFinderScanner(std::move(central), std::move(timers)));
}

BluetoothFinderAvailability BluetoothFinderScanner::availability() const
{
    return availabilityOf(m_state->central->state());
}

bool BluetoothFinderScanner::canRequestPermission() const
{
    return m_state->central->canRequestPermission();
}

QCoro::Task<> BluetoothFinderScanner::start()
{
    // Recorded at the time of the request, not when the queue reaches it, so a late start still in
    // progress can already see a stop that is waiting. The queued call captures the state rather
    // than this object.
    m_state->lastRequest = BluetoothFinderRequest::start;
    return m_state->queue.run(
        [state = m_state] { return bluetoothFinderRunOperation(state, BluetoothFinderRequest::start); });
}

QCoro::Task<> BluetoothFinderScanner::stop()
{
    m_state->lastRequest = BluetoothFinderRequest::stop;
    return m_state->queue.run(
        [state = m_state] { return bluetoothFinderRunOperation(state, BluetoothFinderRequest::stop); });
}

QCoro::Task<bool> BluetoothFinderScanner::requestPermission()
{
    return m_state->central->requestPermission();
}

BluetoothFinderAvailability BluetoothFinderScanner::availabilityOf(BleCentralState state)
{
    switch (state) {
    case BleCentralState::unknown:
        return BluetoothFinderAvailability::initializing;
    case BleCentralState::unsupported:
        return BluetoothFinderAvailability::unsupported;
    case BleCentralState::unauthorized:
        return BluetoothFinderAvailability::denied;
    case BleCentralState::poweredOff:
        return BluetoothFinderAvailability::off;
    case BleCentralState::poweredOn:
        return BluetoothFinderAvailability::ready;
    }
    // Reached only by a value outside the listed states, which counts as unsupported.
    return BluetoothFinderAvailability::unsupported;
}

} // namespace velk

#include "bluetooth_finder_scanner.moc"
