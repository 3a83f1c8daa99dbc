/*
 * Receives requests over a Bluetooth GATT characteristic and serves the replies. start waits for
 * the adapter, adds the service and only then connects the peripheral's signals; from there
 * onWrite gathers fragments in m_exchanges, complete runs the handler on a finished request and
 * stores the reply, and onRead hands it out in pieces. Platform calls run under time limits. The
 * peripheral or the receiver can disappear while a coroutine is suspended, so QPointers and
 * m_closed are checked again after waiting.
 */
#include "features/product_discovery/application/nearby/nearby_bluetooth_receiver.h"

#include "core/system/log_categories.h"
#include "core/system/timer_source.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"

#include <QUuid>

namespace velk {

namespace {

// One wake-up for a coroutine waiting on several things at once; whichever comes first wins.
struct NearbyBluetoothWake {
    NearbyWaitSignal signal;
    bool woken = false;
    void wake()
    {
        // Later calls do nothing, so the sources of a wake-up need not know of each other.
        if (woken)
            return;
        woken = true;
        signal.fire();
    }
};

// The action's outcome, or NearbyTimeoutError(message) once `limit` has passed.
QCoro::Task<> nearbyWithin(QCoro::Task<> action, TimerSource& timers, std::chrono::milliseconds limit,
                           QString message)
{
    NearbyCancellation deadline;
    // The captured copy shares its state with `deadline`, so cancelling it ends the wait below.
    const auto timer = timers.startSingleShot(limit, [deadline] { deadline.cancel(); });
    bool timedOut = false;
    try {
        auto waited = deadline.wait(std::move(action));
        co_await waited;
    } catch (const NearbyStateError&) {
        // The action can fail with a NearbyStateError of its own. Only a cancelled deadline makes
        // it a time-out; otherwise the error goes on unchanged.
        if (!deadline.isCancelled())
            throw;
        timedOut = true;
    }
    if (timedOut)
        throw NearbyTimeoutError(message);
}

// Adds the service; when the start gave up waiting meanwhile, takes it away again once it is there.
QCoro::Task<> nearbyAddService(QPointer<GattPeripheral> peripheral, QUuid service, QUuid characteristic,
                               std::shared_ptr<bool> abandoned, TimerSource& timers)
{
    auto adding = peripheral->addService(service, characteristic);
    co_await adding;
    // `abandoned` is shared because start may have finished by the time the add completes. The
    // peripheral is tested again because it may have been destroyed during the wait.
    if (*abandoned && peripheral) {
        auto undoing = ignoreNearbyBluetoothError(peripheral->removeService(service), timers);
        co_await undoing;
    }
}

// A steady clock does not jump when the system time is set, so the exchanges can measure spans
// with it.
std::chrono::milliseconds nearbySteadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

QUuid nearbyCharacteristicUuid()
{
    return QUuid(QStringLiteral("b79b2404-f588-426f-8379-2da0041c0cb3"));
}

// Waits on up to three things when the state is unknown: a state change, the time limit and the
// cancellation. A state that is already known is judged at once, without waiting.
QCoro::Task<> requireNearbyBluetooth(GattPeripheral& peripheral, TimerSource& timers,
                                     std::optional<NearbyCancellation> cancellation)
{
    QPointer<GattPeripheral> guard(&peripheral);
    BleCentralState state = peripheral.state();
    if (state == BleCentralState::unknown) {
        auto wake = std::make_shared<NearbyBluetoothWake>();
        auto known = std::make_shared<std::optional<BleCentralState>>();
        bool timedOut = false;
        const QMetaObject::Connection changes =
            QObject::connect(&peripheral, &GattPeripheral::stateChanged, &wake->signal,
                             [wake, known](BleCentralState changed) {
                                 // Keeps the first known state only; a change that still says
                                 // unknown does not end the wait.
                                 if (changed != BleCentralState::unknown && !*known) {
                                     *known = changed;
                                     wake->wake();
                                 }
                             });
        auto timer = timers.startSingleShot(NearbyBluetoothReceiver::stateTimeout, [wake, &timedOut] {
            // Must be read before wake(), which sets `woken`. If something else woke the coroutine
            // first, this stays false and the time limit does not count.
            timedOut = !wake->woken;
            wake->wake();
        });
        quint64 released = 0;
        if (cancellation)
            released = cancellation->subscribe([wake] { wake->wake(); });
        // A wake that came before this point fired with nobody listening, so waiting for the
        // signal now would miss it.
        if (!wake->woken) {
            auto waking = qCoro(&wake->signal, &NearbyWaitSignal::fired);
            co_await waking;
        }
        // The connected lambda owns a share of `wake`, which would live on with the connection if
        // it were not cut here.
        QObject::disconnect(changes);
        // The timer's lambda refers to the local `timedOut`, so the timer is let go before this
        // coroutine ends.
        timer.reset();
        if (cancellation)
            cancellation->unsubscribe(released);
        // A reported state wins over the time limit. After a cancellation the current state is
        // read once more; if it is still unknown, or the peripheral is gone, the check below
        // throws NearbyStateError.
        if (*known)
            state = **known;
        else if (timedOut)
            throw NearbyTimeoutError(QStringLiteral("Bluetooth state did not arrive in time"));
        else if (guard)
            state = guard->state();
    }
    if (state != BleCentralState::poweredOn)
        throw NearbyStateError(QStringLiteral("Bluetooth is not available: ") + bleCentralStateName(state));
}

// Lets no exception out, which is why answerWrite, onRead and the destructor can start it and drop
// the task: a QCoro task begins at once and runs on without its handle.
QCoro::Task<> ignoreNearbyBluetoothError(QCoro::Task<> action, TimerSource& timers)
{
    try {
        auto bounded = nearbyWithin(std::move(action), timers, NearbyBluetoothReceiver::answerTimeout,
                                    QStringLiteral("Bluetooth did not answer in time"));
        co_await bounded;
    } catch (...) {
        // Nothing to do about an answer the platform could not send.
    }
}

NearbyBluetoothReceiver::NearbyBluetoothReceiver(GattPeripheral& peripheral, QUuid service, Handler handler,
                                                 TimerSource& timers, Clock clock)
    : m_peripheral(&peripheral), m_service(service), m_handler(std::move(handler)), m_timers(timers),
      m_exchanges(clock ? std::move(clock) : Clock(nearbySteadyNow))
{
}

// Bluetooth is checked before the UUID is read, so with the adapter off a bad UUID shows up as the
// Bluetooth error.
QCoro::Task<std::unique_ptr<NearbyBluetoothReceiver>>
NearbyBluetoothReceiver::start(GattPeripheral& peripheral, QString serviceUuid, Handler handler,
                               TimerSource& timers, Clock clock)
{
    QPointer<GattPeripheral> guard(&peripheral);
    auto ready = requireNearbyBluetooth(peripheral, timers);
    co_await ready;
    const QUuid parsed = QUuid::fromString(serviceUuid);
    if (parsed.isNull())
        throw NearbyFormatError(QStringLiteral("Invalid nearby service"));
    if (!guard)
        throw NearbyStateError(QStringLiteral("Nearby session ended"));
    // Plain `new`, because the constructor is private and std::make_unique could not call it.
    std::unique_ptr<NearbyBluetoothReceiver> receiver(
        new NearbyBluetoothReceiver(peripheral, parsed, std::move(handler), timers, std::move(clock)));
    // C++ does not allow co_await inside a catch block, so the error is kept here, the receiver
    // closed afterwards and the error then rethrown.
    std::exception_ptr failure;
    const auto abandoned = std::make_shared<bool>(false);
    try {
        auto added = nearbyWithin(
            nearbyAddService(guard, receiver->m_service, nearbyCharacteristicUuid(), abandoned, timers),
            timers, addServiceTimeout, QStringLiteral("Bluetooth service was not added in time"));
        co_await added;
        if (!guard)
            throw NearbyStateError(QStringLiteral("Nearby session ended"));
        // The receiver itself is the context of both connections, so they end with it. The raw
        // pointer stays right when ownership moves to the caller, since the object does not move.
        NearbyBluetoothReceiver* raw = receiver.get();
        receiver->m_writes = connect(&peripheral, &GattPeripheral::writeRequested, raw,
                                     [raw](const GattWriteRequest& request) { raw->onWrite(request); });
        receiver->m_reads = connect(&peripheral, &GattPeripheral::readRequested, raw,
                                    [raw](const GattReadRequest& request) { raw->onRead(request); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(logNearby) << "Bluetooth receiver could not start";
        *abandoned = true;
        auto closing = receiver->close();
        co_await closing;
        std::rethrow_exception(failure);
    }
    co_return receiver;
}

NearbyBluetoothReceiver::~NearbyBluetoothReceiver()
{
    if (!m_closed) {
        // Dropped without close: still take the service away.
        m_closed = true;
        disconnect(m_writes);
        disconnect(m_reads);
        // A destructor cannot await, so the removal is started and left to finish by itself; it
        // uses the timers, not this object.
        if (m_peripheral)
            ignoreNearbyBluetoothError(m_peripheral->removeService(m_service), m_timers);
    }
}

void NearbyBluetoothReceiver::answerWrite(quint64 request, quint8 code)
{
    if (m_peripheral)
        ignoreNearbyBluetoothError(m_peripheral->answerWrite(request, code), m_timers);
}

void NearbyBluetoothReceiver::onWrite(const GattWriteRequest& request)
{
    // A write to another characteristic gets no answer from here.
    if (m_closed || request.characteristic != nearbyCharacteristicUuid())
        return;
    NearbyBluetoothExchanges::WriteResult result =
        m_exchanges.write(request.central, request.offset, request.value);
    switch (result.kind) {
    case NearbyBluetoothExchanges::WriteResult::Kind::refused:
        qCDebug(logNearby) << "Bluetooth write of" << request.value.size() << "bytes at offset"
                           << request.offset << "refused";
        answerWrite(request.id, GattAtt::unlikelyError);
        return;
    case NearbyBluetoothExchanges::WriteResult::Kind::accepted:
        answerWrite(request.id, GattAtt::success);
        return;
    case NearbyBluetoothExchanges::WriteResult::Kind::requestComplete:
        qCDebug(logNearby) << "Bluetooth exchange" << result.exchange << "sent a request of"
                           << result.request.size() << "bytes";
        // The answer waits for the reply, so success means the reply can be read.
        complete(request, result.exchange, std::move(result.request));
        return;
    }
}

// Takes its arguments by value because the signal's request is only a reference, while this
// coroutine can outlast onWrite.
QCoro::Task<> NearbyBluetoothReceiver::complete(GattWriteRequest request, quint64 exchange,
                                                QByteArray payload)
{
    // The handler may take long enough for the receiver to be destroyed, so after the wait members
    // are reached only through `self`, once it has been checked.
    QPointer<NearbyBluetoothReceiver> self(this);
    QByteArray reply;
    bool ok = true;
    try {
        auto handled = m_handler(std::move(payload));
        reply = co_await handled;
    } catch (...) {
        // What went wrong stays here: the central only sees Unlikely Error.
        ok = false;
    }
    // After close the exchanges are cleared and the service is being removed, so the reply is
    // dropped and the write left unanswered.
    if (!self || self->m_closed)
        co_return;
    if (!ok) {
        qCDebug(logNearby) << "Bluetooth exchange" << exchange << "ended without a reply";
        // Gives up the exchange before the central hears of the error, so its state is gone when
        // the central reacts.
        self->m_exchanges.abandon(request.central, exchange);
        self->answerWrite(request.id, GattAtt::unlikelyError);
        co_return;
    }
    // The reply is stored before success is sent, because the central may read as soon as it has
    // that answer. A result here is the reason the reply was not kept; it goes into neither the
    // log nor the answer.
    const std::optional<QString> failure = self->m_exchanges.storeReply(request.central, exchange, reply);
    if (failure)
        qCDebug(logNearby) << "Bluetooth exchange" << exchange << "reply of" << reply.size()
                           << "bytes not kept";
    else
        qCDebug(logNearby) << "Bluetooth exchange" << exchange << "answered with" << reply.size() << "bytes";
    self->answerWrite(request.id, failure ? GattAtt::unlikelyError : GattAtt::success);
}

void NearbyBluetoothReceiver::onRead(const GattReadRequest& request)
{
    if (m_closed || request.characteristic != nearbyCharacteristicUuid() || !m_peripheral)
        return;
    // No piece means the read is refused, whereas an empty piece is still answered with success.
    const std::optional<QByteArray> piece = m_exchanges.read(request.central, request.offset);
    ignoreNearbyBluetoothError(m_peripheral->answerRead(request.id,
                                                        piece ? GattAtt::success : GattAtt::readNotPermitted,
                                                        piece.value_or(QByteArray())),
                               m_timers);
}

QCoro::Task<> NearbyBluetoothReceiver::close()
{
    if (m_closed)
        co_return;
    // Set before the first wait, so writes, reads and a second close during the removal return at
    // once. That second call does not wait for the removal to finish.
    m_closed = true;
    disconnect(m_writes);
    disconnect(m_reads);
    m_exchanges.clear();
    if (m_peripheral) {
        auto removing = ignoreNearbyBluetoothError(m_peripheral->removeService(m_service), m_timers);
        co_await removing;
    }
}

} // namespace velk
