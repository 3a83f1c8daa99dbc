#pragma once

#include "features/ai/presentation/ai_full_page.h"
#include "features/product_discovery/application/nearby/nearby_devices_model.h"

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QHash>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velk {

class AppEmptyState;
class AppHeading;
class AppLifecycle;
class ElidedLabel;
class FileDialogs;
class FilterChip;

// What the devices page is made with: the model's services, the dialogs that pick and save task
// and report files (the toolkit's own by default) and the lifecycle that ends a session when the
// application is hidden or paused.
struct NearbyDevicesPageServices {
    NearbyDevicesServices receiving;
    std::shared_ptr<FileDialogs> fileDialogs;
    QPointer<AppLifecycle> lifecycle;
};

// The services from what the home page holds for the whole run; the receivers' timers, the key
// source, the host name, the file dialogs and (without one given) the Bluetooth peripheral are the
// system's own.
NearbyDevicesPageServices nearbyDevicesPageServices(std::shared_ptr<PreferencesStore> preferences,
                                                    std::shared_ptr<SecureStore> secureStore,
                                                    std::shared_ptr<Clipboard> clipboard,
                                                    QPointer<AppLifecycle> lifecycle,
                                                    QPointer<GattPeripheral> peripheral = nullptr);

// The screen on which this computer receives development tasks from the phone: pairing by a
// code for the local network or Bluetooth, or resuming the remembered pairing; the received tasks
// with saving, importing and attaching reports. Leaving the page, minimising or pausing the
// application ends the session.
class NearbyDevicesPage : public AiFullPage {
    Q_OBJECT
public:
    explicit NearbyDevicesPage(NearbyDevicesPageServices services, QWidget* parent = nullptr);
    ~NearbyDevicesPage() override;

    // Pushes a new page over the context's page; completes when it is popped.
    static QCoro::Task<> open(QWidget* context, NearbyDevicesPageServices services);

    NearbyDevicesModel& model() const { return *m_model; }

    // For tests, which drive the page as a user does.
    QPushButton* receiveSavedButton() const { return m_receiveSaved; }
    QPushButton* forgetButton() const { return m_forget; }
    FilterChip* lanChip() const { return m_lanChip; }
    FilterChip* bluetoothChip() const { return m_bluetoothChip; }
    QPushButton* showCodeButton() const { return m_showCode; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* disconnectButton() const { return m_disconnect; }
    QWidget* savedPanel() const { return m_savedPanel; }
    QWidget* codePanel() const { return m_codePanel; }
    QWidget* readyPanel() const { return m_readyPanel; }
    QWidget* qrCode() const { return m_qr; }
    ElidedLabel* workingLine() const { return m_working; }
    AppEmptyState* emptyState() const { return m_empty; }
    // One card per entry, in inbox order; a long inbox builds its cards over a few turns.
    QList<QWidget*> entryCards() const;

    // Runs the pick-confirm-import and pick-attach flows; public so tests can await them.
    QCoro::Task<> importTask();
    QCoro::Task<> attachReport(NearbyInboxEntry entry);
    QCoro::Task<> forget();

private:
    void refresh();
    void retranslate();
    void restyle();
    void rebuildEntries();
    void buildPendingCards(bool listChanged = false);
    int cardIndex(const QString& id) const;
    void orderTabs(int index);
    QWidget* makeEntryCard(const NearbyInboxEntry& entry, QWidget* group);
    QWidget* groupFor(int index, int& local);
    void takeCard(int index);
    void showNotice(NearbyDevicesNotice notice);
    QWidget* panel(QVBoxLayout*& layout);

    NearbyDevicesPageServices m_services;
    std::unique_ptr<NearbyDevicesModel> m_model;

    QWidget* m_savedPanel = nullptr;
    AppHeading* m_savedHeading = nullptr;
    QPushButton* m_receiveSaved = nullptr;
    QPushButton* m_forget = nullptr;
    QWidget* m_methodPanel = nullptr;
    FilterChip* m_lanChip = nullptr;
    FilterChip* m_bluetoothChip = nullptr;
    ElidedLabel* m_methodHelp = nullptr;
    QPushButton* m_showCode = nullptr;
    QWidget* m_importPanel = nullptr;
    ElidedLabel* m_infraredHelp = nullptr;
    QPushButton* m_import = nullptr;
    QWidget* m_readyPanel = nullptr;
    AppHeading* m_readyHeading = nullptr;
    QWidget* m_codePanel = nullptr;
    AppHeading* m_codeHeading = nullptr;
    ElidedLabel* m_codeHelp = nullptr;
    QWidget* m_qr = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_disconnect = nullptr;
    ElidedLabel* m_working = nullptr;
    AppHeading* m_receivedHeading = nullptr;
    AppEmptyState* m_empty = nullptr;
    QWidget* m_entries = nullptr;
    QVBoxLayout* m_entriesLayout = nullptr;
    QList<NearbyInboxEntry> m_shownEntries;
    // The card shown for each task, with the entry it was built for and its first and last stop.
    struct EntryCard {
        NearbyInboxEntry entry;
        QWidget* widget = nullptr;
        QWidget* firstStop = nullptr;
        QWidget* lastStop = nullptr;
    };
    QHash<QString, EntryCard> m_cards;
    // The tasks of the cards in the list, in its order, which is always the inbox's.
    QStringList m_cardOrder;
    // The groups the cards stand in, in the list's order.
    QList<QWidget*> m_groups;
    // Each listed task's place in the inbox.
    QHash<QString, int> m_rank;
    // Entries whose cards are still to be made, from the top; those before m_pendingAt are done.
    QList<NearbyInboxEntry> m_pending;
    qsizetype m_pendingAt = 0;
    // The status line's style the cards were made with.
    QFont m_statusFont;
    QColor m_statusColor;
    bool m_entriesBuilt = false;
    QTimer* m_buildTimer = nullptr;
};

} // namespace velk
