/*
 * Drives a receiving session from start to close and keeps the page's copy of the inbox and the
 * remembered pairing up to date. Starting a session creates a host, waits for the previous
 * receiver to close, starts a LAN or Bluetooth receiver that passes requests to the host, and then
 * publishes the invitation. Ending it raises the generation, closes the host and lets the receiver
 * close in the background. Coroutines hold a guarded pointer to the model and their own references
 * to the stores, so storage work can outlive the page while its result is dropped.
 */
#include "features/product_discovery/application/nearby/nearby_devices_model.h"

#include "core/system/secure_random.h"
#include "core/system/timer_source.h"
#include "core/text/text_measures.h"
#include "features/product_discovery/application/nearby/nearby_bluetooth_receiver.h"
#include "features/product_discovery/application/nearby/nearby_cancellation.h"
#include "features/product_discovery/application/nearby/nearby_development_host.h"
#include "features/product_discovery/data/nearby_inbox.h"
#include "features/product_discovery/data/nearby_saved_pairing.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "platform/bluetooth/gatt_peripheral.h"
#include "platform/clipboard.h"
#include "platform/preferences_store.h"

#include <QSysInfo>

namespace velk {

// The result of the last receiver's close, awaited before the next receiver binds or adds.
struct NearbyDevicesModel::PendingClose {
    // The signal does not remember that it fired, so this flag tells a waiter that comes later not
    // to wait at all.
    bool done = false;
    NearbyWaitSignal signal;
};

// What the host's callbacks of one session know: its invitation once it is shown.
struct NearbyDevicesModel::Session {
    std::optional<NearbyInvitation> invitation;
};

namespace {

// The operation is a by-value parameter, so the receiver it captured stays alive in this
// coroutine's frame until the close is over. Failure and success both mark the close as done;
// otherwise the next session would wait forever.
QCoro::Task<> runNearbyClose(std::function<QCoro::Task<>()> operation,
                             std::shared_ptr<NearbyDevicesModel::PendingClose> pending)
{
    try {
        auto closing = operation();
        co_await closing;
    } catch (...) {
        // A receiver that fails to close has nothing left to give back.
    }
    pending->done = true;
    pending->signal.fire();
}

// A null pointer means that no receiver has been closed yet. The by-value pointer keeps the signal
// alive even if the model replaces its pending close or is destroyed during the wait.
QCoro::Task<> awaitNearbyClose(std::shared_ptr<NearbyDevicesModel::PendingClose> pending)
{
    if (pending && !pending->done) {
        auto closing = qCoro(&pending->signal, &NearbyWaitSignal::fired);
        co_await closing;
    }
}

QCoro::Task<> nearbyNothingToReceive()
{
    co_return;
}

// The timers the receiver runs on stay alive until it has closed.
template <typename Receiver>
QCoro::Task<> closeNearbyReceiver(std::shared_ptr<Receiver> receiver, std::shared_ptr<TimerSource> timers)
{
    Q_UNUSED(timers);
    auto closing = receiver->close();
    co_await closing;
}

} // namespace

NearbyDevicesModel::NearbyDevicesModel(NearbyDevicesServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.timers) {
        // One for the process: a receiver's last answers may still be timed after the page went.
        static const std::shared_ptr<TimerSource> processTimers = std::make_shared<QtTimerSource>();
        m_services.timers = processTimers;
    }
    if (!m_services.random)
        m_services.random = &openSslSecureRandom();
    if (!m_services.hostName)
        m_services.hostName = [] { return QSysInfo::machineHostName(); };
    if (!m_services.newServiceUuid)
        m_services.newServiceUuid = [] { return QUuid::createUuid(); };
    if (!m_services.lanAddresses)
        m_services.lanAddresses = nearbyInterfaceAddresses;
    m_inbox = std::make_shared<NearbyInbox>(m_services.preferences);
    m_pairing = std::make_shared<NearbySavedPairing>(m_services.secureStore, true);
}

NearbyDevicesModel::~NearbyDevicesModel()
{
    dispose();
}

QString NearbyDevicesModel::deviceName(const QString& hostName)
{
    const QString name = leftCodePoints(hostName, NearbyInvitation::maxDeviceNameCodePoints);
    return name.isEmpty() ? QStringLiteral("Velk") : name;
}

void NearbyDevicesModel::load()
{
    // Both loads run on their own with their tasks dropped: neither waits for the other, and each
    // reports its own result.
    loadInbox();
    loadPairing();
}

void NearbyDevicesModel::setMethod(NearbyMethod method)
{
    if (m_busy || m_method == method)
        return;
    m_method = method;
    emit changed();
}

QCoro::Task<> NearbyDevicesModel::loadInbox()
{
    // Becomes null if the model is destroyed during the wait. The local inbox pointer keeps the
    // storage object alive for the load, so members are reached only through this pointer
    // afterwards.
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<NearbyInbox> inbox = m_inbox;
    std::optional<QList<NearbyInboxEntry>> entries;
    try {
        auto loading = inbox->load();
        entries = co_await loading;
    } catch (...) {
    }
    if (!self || self->m_disposed)
        co_return;
    // An unset optional means the load threw; an empty inbox is a set optional with an empty list
    // and is a normal result.
    if (!entries) {
        emit self->notice(NearbyDevicesNotice::saveFailed);
        co_return;
    }
    self->m_entries = *entries;
    self->m_entriesRead = true;
    emit self->changed();
}

QCoro::Task<> NearbyDevicesModel::loadPairing()
{
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<NearbySavedPairing> pairing = m_pairing;
    std::optional<NearbyInvitation> saved;
    try {
        auto loading = pairing->load();
        saved = co_await loading;
    } catch (...) {
        // No keyring, or a stored code that no longer reads: no saved pairing is shown.
    }
    if (!self || self->m_disposed || !saved)
        co_return;
    self->m_savedPairing = saved;
    emit self->changed();
}

QCoro::Task<> NearbyDevicesModel::receiveSaved()
{
    if (!m_savedPairing)
        return nearbyNothingToReceive();
    return receive(m_savedPairing);
}

// Static, because the host may call it after the model is gone. Until receive() has published the
// invitation there is nothing to remember, so such a greeting is still answered but saves nothing.
QCoro::Task<> NearbyDevicesModel::hello(QPointer<NearbyDevicesModel> self, int generation,
                                        std::shared_ptr<Session> session)
{
    if (!session->invitation || !self || self->m_disposed || self->m_generation != generation)
        co_return;
    auto remembering = self->remember(*session->invitation);
    co_await remembering;
}

QCoro::Task<> NearbyDevicesModel::receive(std::optional<NearbyInvitation> resume)
{
    // The busy flag is set before the first wait, so a second call made while this one is starting
    // returns here.
    if (m_busy || m_disposed)
        co_return;
    QPointer<NearbyDevicesModel> self(this);
    // The session's stamp: if it starts at generation 0 and endSession() runs during a wait, the
    // model is at 1 and the checks below treat this session as ended.
    const int generation = m_generation;
    m_busy = true;
    emit changed();

    // A resumed pairing brings its own method, whatever is currently chosen on the page.
    const NearbyMethod method = resume ? resume->method() : m_method;
    auto session = std::make_shared<Session>();
    std::shared_ptr<NearbyDevelopmentHost> host;
    std::function<QCoro::Task<>()> closeOperation;
    std::optional<NearbyInvitation> invitation;
    const NearbyDevicesServices services = m_services;
    bool failed = false;
    try {
        const QByteArray key =
            resume ? resume->key() : nearbyRandomBytes(NearbyInvitation::keyBytes, *services.random);
        // Both callbacks hold the guarded pointer and the generation instead of the model itself,
        // because a request in progress can keep the host's state alive longer than the page.
        host = std::make_shared<NearbyDevelopmentHost>(
            key, m_inbox, [self, generation, session]() { return hello(self, generation, session); },
            [self, generation](const QList<NearbyInboxEntry>& entries) {
                if (!self || self->m_disposed || self->m_generation != generation)
                    return;
                self->m_entries = entries;
                self->m_entriesRead = true;
                emit self->changed();
            },
            *services.random);
        // Stored before the first wait so that endSession() can close this host while its receiver
        // is still starting.
        m_host = host;
        NearbyLanReceiver::Handler handler = [host](QByteArray request) {
            return host->handle(std::move(request));
        };

        // The old receiver may still hold the port or the Bluetooth service that a resumed pairing
        // needs again, so nothing is started until its close is done.
        auto previous = awaitNearbyClose(m_pendingClose);
        co_await previous;
        // The wait may have outlasted the session. In that case no receiver is started, the
        // invitation stays empty and control falls through to the cleanup below.
        if (self && !self->m_disposed && self->m_generation == generation) {
            const QString name = deviceName(services.hostName());
            if (method == NearbyMethod::bluetooth) {
                const QString service = resume && resume->service()
                                            ? *resume->service()
                                            : services.newServiceUuid().toString(QUuid::WithoutBraces);
                // Caught below like any other start failure, so the page gets the Bluetooth notice
                // and this text is not shown.
                if (!services.peripheral)
                    throw NearbyStateError(QStringLiteral("Bluetooth is not available: ") +
                                           bleCentralStateName(BleCentralState::unsupported));
                auto starting =
                    NearbyBluetoothReceiver::start(*services.peripheral, service, handler, *services.timers);
                std::shared_ptr<NearbyBluetoothReceiver> receiver = co_await starting;
                // Set as soon as the receiver exists, so the cleanup below can close it if a later
                // step throws or the session has ended meanwhile. The captured pointers also keep
                // the receiver and its timers alive while the session is open.
                closeOperation = [receiver, timers = services.timers] {
                    return closeNearbyReceiver(receiver, timers);
                };
                invitation = NearbyInvitation(method, name, key, {}, std::nullopt, service);
            } else {
                // A resumed pairing asks for the port it had, so that a phone that saved the code
                // can find it again; 0 fixes no port, and the invitation takes the actual one from
                // the receiver.
                const quint16 port = resume && resume->port() ? quint16(*resume->port()) : 0;
                std::shared_ptr<NearbyLanReceiver> receiver =
                    NearbyLanReceiver::start(handler, port, *services.timers, services.lanAddresses);
                closeOperation = [receiver, timers = services.timers] {
                    return closeNearbyReceiver(receiver, timers);
                };
                // Without an address the phone would have nothing to connect to. The throw comes
                // after the close operation is set, so the receiver just started is closed again.
                if (receiver->addresses().isEmpty())
                    throw NearbySocketError(QStringLiteral("No LAN address"));
                invitation =
                    NearbyInvitation(method, name, key, receiver->addresses(), int(receiver->port()));
            }
        }
    } catch (...) {
        failed = true;
    }

    // Evaluated once after the last wait. Starting a Bluetooth receiver also suspends, so the
    // earlier check does not cover this point.
    const bool current = self && !self->m_disposed && self->m_generation == generation;
    if (!failed && current && invitation) {
        self->m_closeOperation = closeOperation;
        // From here on a greeting from the phone can save the pairing, since the host's callback
        // shares this session object.
        session->invitation = invitation;
        self->m_invitation = invitation;
        self->m_showCode = !resume;
        self->m_busy = false;
        emit self->changed();
        co_return;
    }
    // endSession() may already have closed this host; closing twice is harmless, as it only sets
    // the flag and clears the set again.
    if (host && (failed || !current))
        host->close();
    // With the model alive, the close is registered so that the next session waits for it. With
    // the model gone nobody will wait, but the receiver must still be closed, so it runs with a
    // pending record of its own.
    if (closeOperation) {
        if (self)
            self->startClose(closeOperation);
        else
            runNearbyClose(closeOperation, std::make_shared<PendingClose>());
    }
    if (!self || self->m_disposed)
        co_return;
    if (failed && current)
        emit self->notice(method == NearbyMethod::lan ? NearbyDevicesNotice::lanFailed
                                                      : NearbyDevicesNotice::bluetoothFailed);
    // Also reached by a session that was ended while starting, since endSession() leaves the busy
    // flag alone. No newer session can own the flag here: receive() refuses to start while it is
    // set.
    self->m_busy = false;
    emit self->changed();
}

void NearbyDevicesModel::startClose(std::function<QCoro::Task<>()> operation)
{
    auto pending = std::make_shared<PendingClose>();
    // Published before the operation runs, so that a session started from then on finds the close
    // to wait for.
    m_pendingClose = pending;
    runNearbyClose(std::move(operation), pending);
}

QCoro::Task<> NearbyDevicesModel::remember(NearbyInvitation invitation)
{
    // A resumed session whose invitation encodes to the same text needs no write. If anything in
    // that text changed, the new code replaces the saved one.
    if (m_savedPairing && m_savedPairing->encode() == invitation.encode())
        co_return;
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<NearbySavedPairing> pairing = m_pairing;
    bool saved = true;
    try {
        auto saving = pairing->save(invitation);
        co_await saving;
    } catch (...) {
        saved = false;
    }
    if (!self || self->m_disposed)
        co_return;
    if (!saved) {
        emit self->notice(NearbyDevicesNotice::rememberFailed);
        co_return;
    }
    // Set only after the write succeeded, so the page does not offer a pairing that would be
    // missing at the next start.
    self->m_savedPairing = invitation;
    emit self->changed();
}

void NearbyDevicesModel::endSession()
{
    // Raised first, so whatever a waiting coroutine or a host callback delivers from now on
    // already counts as late.
    ++m_generation;
    m_invitation.reset();
    if (m_host) {
        // The host closes before the receiver does: a request that arrives while the receiver is
        // still shutting down is refused instead of being carried out.
        m_host->close();
        m_host.reset();
    }
    // Taking the operation out makes receiving() false at once and keeps a second call from
    // closing the same receiver again.
    if (m_closeOperation)
        startClose(std::exchange(m_closeOperation, {}));
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> NearbyDevicesModel::forget()
{
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<NearbySavedPairing> pairing = m_pairing;
    bool removed = true;
    try {
        auto removing = pairing->remove();
        co_await removing;
    } catch (...) {
        removed = false;
    }
    // Past this check a failed removal leaves the remembered pairing in place, matching what is
    // still stored. An open session is not touched by forgetting.
    if (!self || self->m_disposed)
        co_return;
    if (!removed) {
        emit self->notice(NearbyDevicesNotice::saveFailed);
        co_return;
    }
    self->m_savedPairing.reset();
    emit self->changed();
}

QCoro::Task<> NearbyDevicesModel::importTask(DevelopmentTask task)
{
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<NearbyInbox> inbox = m_inbox;
    std::optional<QList<NearbyInboxEntry>> entries;
    // The file was read already: what can still go wrong is a failed write, which is not the
    // file's fault.
    NearbyDevicesNotice failure = NearbyDevicesNotice::taskInvalid;
    try {
        auto receiving = inbox->receive(std::move(task));
        entries = co_await receiving;
    } catch (const PreferencesError&) {
        // Only this error type is told as a failed save; any other exception keeps the
        // invalid-task notice chosen above.
        failure = NearbyDevicesNotice::saveFailed;
    } catch (...) {
    }
    if (!self || self->m_disposed)
        co_return;
    if (!entries) {
        emit self->notice(failure);
        co_return;
    }
    self->m_entries = *entries;
    self->m_entriesRead = true;
    emit self->changed();
}

QCoro::Task<> NearbyDevicesModel::attachReport(NearbyInboxEntry entry, DevelopmentReport report)
{
    // Compared before anything is stored, so a report for another task leaves the inbox as it was.
    if (report.taskId() != entry.task.id()) {
        emit notice(NearbyDevicesNotice::reportNoMatch);
        co_return;
    }
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<NearbyInbox> inbox = m_inbox;
    std::optional<QList<NearbyInboxEntry>> entries;
    try {
        auto saving = inbox->saveReport(std::move(report));
        entries = co_await saving;
    } catch (...) {
    }
    if (!self || self->m_disposed)
        co_return;
    if (!entries) {
        emit self->notice(NearbyDevicesNotice::reportInvalid);
        co_return;
    }
    self->m_entries = *entries;
    self->m_entriesRead = true;
    // The refreshed entries are announced before the notice, so a page that reacts to the notice
    // already has the report in its list.
    emit self->changed();
    emit self->notice(NearbyDevicesNotice::reportApplied);
}

QCoro::Task<> NearbyDevicesModel::copyCode()
{
    if (!m_invitation || !m_services.clipboard)
        co_return;
    QPointer<NearbyDevicesModel> self(this);
    const std::shared_ptr<Clipboard> clipboard = m_services.clipboard;
    // The code carries the key: marked so that clipboard histories skip it.
    auto copying = clipboard->setText(m_invitation->encode(), ClipboardContent::secret);
    bool copied = true;
    try {
        co_await copying;
    } catch (...) {
        copied = false;
    }
    // A failed copy gives no notice at all; the page only ever hears of success.
    if (copied && self && !self->m_disposed)
        emit self->notice(NearbyDevicesNotice::copied);
}

void NearbyDevicesModel::dispose()
{
    if (m_disposed)
        return;
    // Set before endSession(), which then emits no change signal. The flag is needed beside the
    // guarded pointers: during the destructor they are not null yet, because QObject clears them
    // later, so only the flag stops late callbacks there.
    m_disposed = true;
    endSession();
}

} // namespace velk
