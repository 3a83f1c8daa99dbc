#pragma once

#include "core/system/timer_source.h"
#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/data/bluetooth_finder_scanner.h"
#include "features/toolbox/domain/bluetooth/bluetooth_finder_signal.h"
#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_parts.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace velk {

class AppLifecycle;
class ElidedLabel;
class IconView;

// The Bluetooth finder: scans for advertising LE devices while it is shown and the application is
// in the foreground, lists them in three widening stages of strength and follows one.
class BluetoothFinderContent : public QWidget {
    Q_OBJECT
public:
    // Gives the scanner, or none where Bluetooth LE cannot be used; asked once, at the first start.
    using ScannerFactory = std::function<BluetoothFinderScanner*()>;

    enum class ScanState { starting, scanning, complete, stopped, off, denied, unsupported, failed };

    static constexpr std::chrono::seconds slowStartAfter{5};
    static constexpr std::chrono::seconds readyLimit{60};
    static constexpr int scanSeconds = 16;
    static constexpr int trackSeconds = 45;
    static constexpr int recentSeconds = bluetoothFinderRecentSeconds;

    explicit BluetoothFinderContent(ScannerFactory scannerFactory, std::shared_ptr<TimerSource> timers = {},
                                    QWidget* parent = nullptr);
    ~BluetoothFinderContent() override;

    // The lifecycle to follow; by default the application's, found when first shown.
    void setLifecycle(AppLifecycle* lifecycle);

    ScanState state() const { return m_state; }
    bool tracking() const { return m_target.has_value(); }
    int elapsed() const { return m_elapsed; }
    bool foreground() const { return m_foreground; }
    bool shown() const { return m_visible; }
    BluetoothFinderScanStage stage() const;
    const QList<Device>& devices() const { return m_devices; }
    const std::optional<Device>& target() const { return m_target; }
    const BluetoothFinderSignal& targetSignal() const { return m_targetSignal; }
    // The devices listed now, in order.
    QList<const Device*> listed() const;

    QString statusText() const;
    // Empty unless shown.
    QString stageText() const;
    QString emptyText() const;
    QString helpText() const;
    QString countText() const;
    // None where there is no main button.
    QPushButton* mainButton() const;
    // None unless tracking.
    QPushButton* backButton() const;
    BluetoothDeviceCard* deviceCard(const QString& id) const { return m_cards->widget(id); }
    QList<BluetoothDeviceCard*> deviceCards() const { return m_cards->widgets(); }
    // None unless tracking.
    BluetoothTargetCard* targetCard() const;
    // None unless starting or scanning.
    BluetoothScanIndicator* indicator() const;

    // What activating a device card does.
    void track(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setVisibleState(bool visible);
    void syncVisibility();
    void start();
    void onAvailability(BluetoothFinderAvailability availability, int generation);
    void fail(int generation);
    void startProgress();
    void updateReading(const BluetoothFinderReading& reading);
    void finish(ScanState state, bool keepResults = false);
    void releaseScan();
    void showResults();
    void authorize();
    void mainAction();
    void clearDevices();
    void refresh();
    bool hasMainButton() const;
    QString mainButtonText() const;

    static QCoro::Task<> requestDiscovery(QPointer<BluetoothFinderContent> self,
                                          QPointer<BluetoothFinderScanner> scanner, int generation);
    static QCoro::Task<> requestAccess(QPointer<BluetoothFinderContent> self,
                                       QPointer<BluetoothFinderScanner> scanner);

    ScannerFactory m_scannerFactory;
    std::shared_ptr<TimerSource> m_timers;

    QList<Device> m_devices;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_lifecycleGiven = false;
    bool m_scannerAsked = false;
    QPointer<BluetoothFinderScanner> m_scanner;
    QMetaObject::Connection m_availabilityConnection;
    QMetaObject::Connection m_failureConnection;
    QMetaObject::Connection m_readingsConnection;
    std::unique_ptr<TimerHandle> m_limitTimer;
    std::unique_ptr<TimerHandle> m_slowStartTimer;
    std::unique_ptr<TimerHandle> m_progressTimer;
    int m_ticks = 0;
    std::optional<Device> m_target;
    BluetoothFinderSignal m_targetSignal;
    ScanState m_state = ScanState::starting;
    int m_generation = 0;
    int m_elapsed = 0;
    bool m_foreground = true;
    bool m_visible = false;
    bool m_autoStart = true;
    bool m_slowStart = false;
    bool m_authorizing = false;
    bool m_permissionRequested = false;

    // Widgets, top to bottom.
    BluetoothScanIndicator* m_indicator;
    IconView* m_headerIcon;
    ElidedLabel* m_status;
    ElidedLabel* m_stage;
    ElidedLabel* m_empty;
    BluetoothTargetCard* m_targetCard;
    ElidedLabel* m_help;
    QWidget* m_buttons;
    QPushButton* m_main;
    QPushButton* m_back;
    ElidedLabel* m_count;
    QWidget* m_list;
    std::unique_ptr<KeyedWidgets<QString, BluetoothDeviceCard>> m_cards;
};

} // namespace velk
