#pragma once

#include "features/product_discovery/application/nearby/nearby_lan_receiver.h"
#include "features/product_discovery/domain/nearby/nearby_inbox_entry.h"
#include "features/product_discovery/domain/nearby/nearby_invitation.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class Clipboard;
class GattPeripheral;
class NearbyDevelopmentHost;
class NearbyInbox;
class NearbySavedPairing;
class PreferencesStore;
class SecureRandom;
class SecureStore;
class TimerSource;

// What the devices page receives with. Everything but the stores has a working default.
struct NearbyDevicesServices {
    // The inbox's preferences and the remembered pairing's keyring.
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<Clipboard> clipboard;
    // The process's Bluetooth LE peripheral; none: Bluetooth reads as unsupported.
    QPointer<GattPeripheral> peripheral;
    // Receivers' limits; Qt timers by default.
    std::shared_ptr<TimerSource> timers;
    // Pairing keys; OpenSSL's generator by default. Must outlive the model.
    SecureRandom* random = nullptr;
    // The computer's name (QSysInfo::machineHostName by default).
    std::function<QString()> hostName;
    // New Bluetooth service identifiers (QUuid::createUuid by default).
    std::function<QUuid()> newServiceUuid;
    // The addresses a local-network invitation offers (nearbyInterfaceAddresses by default).
    NearbyLanReceiver::AddressSource lanAddresses;
};

// The short messages the page shows for the model.
enum class NearbyDevicesNotice {
    lanFailed,
    bluetoothFailed,
    rememberFailed,
    saveFailed,
    taskInvalid,
    reportNoMatch,
    reportInvalid,
    reportApplied,
    copied,
};

// The devices page without its widgets: one receiving session at a time (a host and one
// receiver), the remembered pairing and the received tasks. Every step after a wait checks that
// the model was not disposed and that its session is still the current one (the generation), so
// late results of an ended session change nothing.
class NearbyDevicesModel : public QObject {
    Q_OBJECT
public:
    explicit NearbyDevicesModel(NearbyDevicesServices services, QObject* parent = nullptr);
    ~NearbyDevicesModel() override;

    // Starts loading the inbox and the remembered pairing.
    void load();

    NearbyMethod method() const { return m_method; }
    // Ignored while busy.
    void setMethod(NearbyMethod method);
    const std::optional<NearbyInvitation>& savedPairing() const { return m_savedPairing; }
    // The invitation of the open session; none while no session is open.
    const std::optional<NearbyInvitation>& invitation() const { return m_invitation; }
    const QList<NearbyInboxEntry>& entries() const { return m_entries; }
    // Whether the inbox has been read (or written) yet: until then no entries says nothing.
    bool entriesRead() const { return m_entriesRead; }
    bool busy() const { return m_busy; }
    // Whether the open session was started for a new pairing (its code is shown).
    bool showCode() const { return m_showCode; }
    int generation() const { return m_generation; }
    bool receiving() const { return bool(m_closeOperation); }

    // Starts a session: a new pairing with the chosen method, or the remembered one resumed.
    // Nothing while busy. A failure ends in the method's connection notice.
    QCoro::Task<> receive(std::optional<NearbyInvitation> resume = std::nullopt);
    QCoro::Task<> receiveSaved();
    // Ends the session without waiting for its receiver to close; the next start waits.
    void endSession();
    // Forgets the remembered pairing (the page asked first).
    QCoro::Task<> forget();
    // Adds a task the user picked (and confirmed) to the inbox.
    QCoro::Task<> importTask(DevelopmentTask task);
    // Attaches a picked report to the entry's task.
    QCoro::Task<> attachReport(NearbyInboxEntry entry, DevelopmentReport report);
    // Puts the pairing code on the clipboard, marked secret.
    QCoro::Task<> copyCode();

    // Ends the session; later results are dropped.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // The device name an invitation carries: the first 64 code points, "Velk" when empty.
    static QString deviceName(const QString& hostName);

    struct PendingClose;
    struct Session;

signals:
    void changed();
    void notice(velk::NearbyDevicesNotice notice);

private:
    QCoro::Task<> loadInbox();
    QCoro::Task<> loadPairing();
    QCoro::Task<> remember(NearbyInvitation invitation);
    void startClose(std::function<QCoro::Task<>()> operation);
    static QCoro::Task<> hello(QPointer<NearbyDevicesModel> self, int generation,
                               std::shared_ptr<Session> session);

    NearbyDevicesServices m_services;
    std::shared_ptr<NearbyInbox> m_inbox;
    std::shared_ptr<NearbySavedPairing> m_pairing;
    NearbyMethod m_method = NearbyMethod::lan;
    std::optional<NearbyInvitation> m_savedPairing;
    std::optional<NearbyInvitation> m_invitation;
    std::shared_ptr<NearbyDevelopmentHost> m_host;
    std::function<QCoro::Task<>()> m_closeOperation;
    std::shared_ptr<PendingClose> m_pendingClose;
    QList<NearbyInboxEntry> m_entries;
    bool m_entriesRead = false;
    bool m_busy = false;
    bool m_showCode = false;
    int m_generation = 0;
    bool m_disposed = false;
};

} // namespace velk
