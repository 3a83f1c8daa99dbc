/*
 * Runs a Bluetooth scan and shows either the devices found or one tracked target. start() opens a
 * run, onAvailability() waits for the adapter, requestDiscovery() starts discovery, and readings
 * then go through updateReading() into the device list or the target's signal. A run is closed by
 * releaseScan(), usually by way of finish(); it raises the generation number, so late callbacks of
 * that run see a mismatch and do nothing. refresh() derives the texts, buttons and cards from the
 * state fields and has to follow a change to them.
 */
#include "features/toolbox/presentation/bluetooth_finder/bluetooth_finder_content.h"

#include "core/app_services/app_lifecycle.h"
#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/safe_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace bluetooth_finder_content_style {
constexpr int gap = 12;
constexpr int headerGap = 12;
constexpr int statusGap = 2;
constexpr int listGap = 8;
constexpr int buttonGap = 8;
constexpr int headerIcon = 32;
constexpr int strongStageUntil = 3; // seconds 0 to 3 list strong signals only
constexpr int widerStageUntil = 8;  // seconds 4 to 8 list the wider match
} // namespace bluetooth_finder_content_style

// ---- BluetoothFinderContent

BluetoothFinderContent::BluetoothFinderContent(ScannerFactory scannerFactory,
                                               std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent), m_scannerFactory(std::move(scannerFactory)),
      m_timers(timers ? std::move(timers) : std::make_shared<QtTimerSource>())
{
    namespace s = bluetooth_finder_content_style;
    setObjectName(QStringLiteral("bluetoothFinder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::gap);

    // Header: the progress mark or the Bluetooth icon, beside the status and the stage.
    auto* header = new QHBoxLayout;
    header->setSpacing(s::headerGap);
    m_indicator = new BluetoothScanIndicator(this);
    m_indicator->setObjectName(QStringLiteral("bluetoothFinder.indicator"));
    header->addWidget(m_indicator, 0, Qt::AlignTop);
    m_headerIcon = new IconView(AppIcon::bluetooth, s::headerIcon, this);
    m_headerIcon->setObjectName(QStringLiteral("bluetoothFinder.icon"));
    // The icon and the indicator take turns in the header. Equal sizes keep the status text from
    // shifting when one replaces the other.
    m_headerIcon->setFixedSize(m_indicator->sizeHint());
    header->addWidget(m_headerIcon, 0, Qt::AlignTop);
    auto* statusColumn = new QVBoxLayout;
    statusColumn->setSpacing(s::statusGap);
    m_status = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.status"));
    setAccessibleRole(m_status, QAccessible::StatusBar);
    statusColumn->addWidget(m_status);
    m_stage = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.stage"));
    statusColumn->addWidget(m_stage);
    statusColumn->addStretch(1);
    header->addLayout(statusColumn, 1);
    column->addLayout(header);

    m_empty = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.empty"));
    column->addWidget(m_empty);
    m_targetCard = new BluetoothTargetCard(this);
    column->addWidget(m_targetCard);
    m_help = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.help"));
    column->addWidget(m_help);

    m_buttons = new QWidget(this);
    auto* buttonRow = new FlowLayout(m_buttons, s::buttonGap, s::buttonGap);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_main = new QPushButton(m_buttons);
    m_main->setObjectName(QStringLiteral("bluetoothFinder.main"));
    AppButtonStyles::setKind(m_main, ButtonKind::tonal);
    buttonRow->addWidget(m_main);
    m_back = new QPushButton(m_buttons);
    m_back->setObjectName(QStringLiteral("bluetoothFinder.back"));
    AppButtonStyles::setKind(m_back, ButtonKind::outlined);
    buttonRow->addWidget(m_back);
    column->addWidget(m_buttons);
    connect(m_main, &QPushButton::clicked, this, &BluetoothFinderContent::mainAction);
    connect(m_back, &QPushButton::clicked, this, &BluetoothFinderContent::showResults);

    m_count = bluetooth_finder_parts::label(this, QStringLiteral("bluetoothFinder.count"));
    column->addWidget(m_count);
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("bluetoothFinder.list"));
    auto* listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(s::listGap);
    // Cards are keyed by device id and live in listColumn; refresh() decides which ids have one.
    m_cards = std::make_unique<KeyedWidgets<QString, BluetoothDeviceCard>>(listColumn);
    column->addWidget(m_list);
    column->addStretch(1);

    onThemeChanged(this, [this] {
        const AppTheme& theme = ThemeContext::of(this);
        m_headerIcon->setColor(theme.scheme.primary);
        bluetooth_finder_parts::setStyle(m_status, theme.text.titleMedium, theme.scheme.onSurface);
        bluetooth_finder_parts::setStyle(m_stage, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        bluetooth_finder_parts::setStyle(m_empty, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        bluetooth_finder_parts::setStyle(m_help, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
        bluetooth_finder_parts::setStyle(m_count, theme.text.titleMedium, theme.scheme.onSurface);
    });
    bindRetranslate(this, [this] { refresh(); });
    // refresh() reads the reduced motion setting for the indicator, so a platform change has to
    // run it again.
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { refresh(); });
}

// The lifecycle connection goes first, so no state change can start or stop a scan during
// teardown. releaseScan() then stops a discovery that is still running.
BluetoothFinderContent::~BluetoothFinderContent()
{
    disconnect(m_lifecycleConnection);
    releaseScan();
}

// Replaces the lifecycle source. A null lifecycle counts as the foreground, and syncVisibility()
// runs only if the foreground state really differs.
void BluetoothFinderContent::setLifecycle(AppLifecycle* lifecycle)
{
    m_lifecycleGiven = true;
    disconnect(m_lifecycleConnection);
    m_lifecycleConnection = {};
    // Not yet known counts as the foreground.
    bool foreground = true;
    if (lifecycle) {
        m_lifecycleConnection =
            connect(lifecycle, &AppLifecycle::changed, this, [this](AppLifecycleState state) {
                // Only resumed counts as the foreground. A move between two other states changes
                // nothing here and is ignored below.
                const bool resumed = state == AppLifecycleState::resumed;
                if (resumed == m_foreground)
                    return;
                m_foreground = resumed;
                syncVisibility();
            });
        foreground = lifecycle->state() == AppLifecycleState::resumed;
    }
    if (foreground != m_foreground) {
        m_foreground = foreground;
        syncVisibility();
    }
}

void BluetoothFinderContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without an explicitly given lifecycle, it is looked up again on each show. This comes before
    // setVisibleState(), so a scan is not started for a page shown while the app is in the
    // background.
    if (!m_lifecycleGiven) {
        if (AppLifecycle* lifecycle = AppLifecycle::of(this)) {
            setLifecycle(lifecycle);
            m_lifecycleGiven = false; // the page may move under another root later
        }
    }
    setVisibleState(true);
}

void BluetoothFinderContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setVisibleState(false);
}

void BluetoothFinderContent::setVisibleState(bool visible)
{
    // A page pushed over this one, another destination, a minimised window: all hide it.
    if (visible == m_visible)
        return;
    m_visible = visible;
    syncVisibility();
}

// Starts or stops the scan to fit the two conditions, foreground and visible. Both must hold to
// start, and losing either one stops a run. Starting also needs m_autoStart, so a scan that was
// completed or stopped by the user does not begin again just because the page reappears.
void BluetoothFinderContent::syncVisibility()
{
    if (m_foreground && m_visible && m_autoStart) {
        start();
    } else if ((!m_foreground || !m_visible) &&
               (m_state == ScanState::starting || m_state == ScanState::scanning)) {
        // A plain scan starts afresh when shown again; a tracking run waits for the user.
        m_autoStart = !tracking();
        // With no target the found devices are dropped, since the next show scans from the
        // beginning. A tracking run keeps its data.
        finish(ScanState::stopped, tracking());
    }
}

// Opens a new run for the list, or for the target if one is set. The order matters: the old run is
// released, the fields are reset, the timers and connections are made, and only then is the
// adapter's state acted on.
void BluetoothFinderContent::start()
{
    // Returning before m_autoStart is cleared leaves a pending automatic start in place until the
    // page is in front again.
    if (!m_foreground || !m_visible)
        return;
    // Whatever still runs belongs to an older run.
    if (m_readingsConnection || m_availabilityConnection || m_limitTimer || m_progressTimer)
        releaseScan();
    m_autoStart = false;
    // The callbacks below capture this number. If this run is 5, releasing it makes the counter 6,
    // and whatever still carries 5 is ignored.
    const int generation = ++m_generation;
    // A tracking run keeps the earlier devices, so that going back can still list them.
    if (!tracking())
        clearDevices();
    m_targetSignal = BluetoothFinderSignal();
    m_elapsed = 0;
    m_slowStart = false;
    m_state = ScanState::starting;

    // The factory is asked once, on the first start. If it gives no scanner, later starts also end
    // as unsupported.
    if (!m_scannerAsked) {
        m_scannerAsked = true;
        m_scanner = m_scannerFactory ? m_scannerFactory() : nullptr;
    }
    if (!m_scanner) {
        finish(ScanState::unsupported);
        return;
    }
    // This only changes the status text to say that Bluetooth is being waited for; the run itself
    // goes on.
    m_slowStartTimer = m_timers->startSingleShot(slowStartAfter, [this, generation] {
        if (generation != m_generation)
            return;
        m_slowStart = true;
        refresh();
    });
    // Covers the whole way to a running discovery, both the wait for the adapter and the start
    // request. requestDiscovery() cancels it on success.
    m_limitTimer = m_timers->startSingleShot(readyLimit, [this, generation] {
        if (generation == m_generation)
            finish(ScanState::failed);
    });
    // Connected before the current availability is read below, so a change in between is not lost.
    m_availabilityConnection = connect(m_scanner, &BluetoothFinderScanner::availabilityChanged, this,
                                       [this, generation](BluetoothFinderAvailability availability) {
                                           onAvailability(availability, generation);
                                       });
    m_failureConnection =
        connect(m_scanner, &BluetoothFinderScanner::failed, this, [this, generation] { fail(generation); });

    BluetoothFinderAvailability availability = m_scanner->availability();
    if (m_permissionRequested) {
        // Just granted: the platform may still report the old state once.
        m_permissionRequested = false;
        // Only this first reading is corrected. A later signal that reports denied still ends the
        // run.
        if (availability == BluetoothFinderAvailability::denied)
            availability = BluetoothFinderAvailability::ready;
    }
    // Shows the starting state first, because onAvailability() may end the run at once and refresh
    // again with the final state.
    refresh();
    onAvailability(availability, generation);
}

// Handles both the first known availability and later changes. While the adapter initializes, the
// run just waits, bounded by m_limitTimer. Off, denied and unsupported each end the run, even if
// it was already scanning.
void BluetoothFinderContent::onAvailability(BluetoothFinderAvailability availability, int generation)
{
    if (generation != m_generation)
        return;
    switch (availability) {
    case BluetoothFinderAvailability::initializing:
        return;
    case BluetoothFinderAvailability::ready:
        // The connection marks that discovery was already requested, so a second ready report does
        // not request it twice.
        if (m_readingsConnection)
            return;
        // Made before discovery is requested, so readings that arrive before the start call
        // returns are kept.
        m_readingsConnection = connect(m_scanner, &BluetoothFinderScanner::readingReceived, this,
                                       [this, generation](const BluetoothFinderReading& reading) {
                                           if (generation == m_generation)
                                               updateReading(reading);
                                       });
        m_slowStartTimer.reset();
        requestDiscovery(this, m_scanner, generation);
        return;
    case BluetoothFinderAvailability::off:
        finish(ScanState::off);
        return;
    case BluetoothFinderAvailability::denied:
        finish(ScanState::denied);
        return;
    case BluetoothFinderAvailability::unsupported:
        finish(ScanState::unsupported);
        return;
    }
}

// Takes guarded pointers because the widget or the scanner may be destroyed while the call is
// suspended. An exception and a vanished scanner are treated alike, as a failed start.
QCoro::Task<> BluetoothFinderContent::requestDiscovery(QPointer<BluetoothFinderContent> self,
                                                       QPointer<BluetoothFinderScanner> scanner,
                                                       int generation)
{
    bool started = false;
    try {
        if (scanner) {
            auto startTask = scanner->start();
            co_await startTask;
            started = true;
        }
    } catch (...) {
        started = false;
    }
    // The run may have been stopped or replaced during the wait. Its release has already dealt
    // with the scanner, so the outcome must not touch the state of a newer run.
    if (!self || self->m_generation != generation)
        co_return;
    if (!started) {
        self->finish(ScanState::failed);
        co_return;
    }
    // Discovery is running, so the limit no longer applies; left active, it would turn a working
    // scan into a failed one.
    self->m_limitTimer.reset();
    self->m_state = ScanState::scanning;
    self->startProgress();
    self->refresh();
}

void BluetoothFinderContent::fail(int generation)
{
    if (generation == m_generation)
        finish(ScanState::failed);
}

// Counts the seconds of a run from zero. Assigning m_progressTimer replaces the previous timer,
// which lets track() restart the count without restarting discovery.
void BluetoothFinderContent::startProgress()
{
    m_ticks = 0;
    m_progressTimer = m_timers->startPeriodic(std::chrono::seconds(1), [this] {
        m_elapsed = ++m_ticks;
        // The length is chosen on each tick, as a target may have been picked meanwhile. Reaching
        // it completes the run and keeps what was found.
        if (m_elapsed >= (tracking() ? trackSeconds : scanSeconds))
            finish(ScanState::complete, true);
        else
            refresh();
    });
}

// With a target set, its readings go only to m_targetSignal and those of other devices are
// ignored. The device list therefore stays as it was when tracking began.
void BluetoothFinderContent::updateReading(const BluetoothFinderReading& reading)
{
    if (m_target) {
        if (reading.id != m_target->id())
            return;
        m_targetSignal.add(reading.rssi, m_elapsed);
    } else {
        auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                  [&reading](const Device& device) { return device.id() == reading.id; });
        if (found == m_devices.end()) {
            // Numbers follow the order of discovery: with two devices known, the next one becomes
            // number 3. They begin at 1 again once the list is cleared.
            m_devices.append(Device(reading.id, int(m_devices.size()) + 1));
            found = m_devices.end() - 1;
        }
        found->update(reading, m_elapsed);
    }
    refresh();
}

// Ends the run in the given state. The release comes first so that nothing of the old run can act
// after the state is set.
void BluetoothFinderContent::finish(ScanState state, bool keepResults)
{
    releaseScan();
    m_state = state;
    // While tracking, the devices survive even a failure, because showResults() returns to them.
    if (!keepResults && !tracking())
        clearDevices();
    refresh();
}

// Drops the timers and connections of a run and makes its pending callbacks stale. It may be
// called with no run active; then it merely raises the generation.
void BluetoothFinderContent::releaseScan()
{
    ++m_generation;
    m_limitTimer.reset();
    m_slowStartTimer.reset();
    m_progressTimer.reset();
    disconnect(m_availabilityConnection);
    m_availabilityConnection = {};
    disconnect(m_failureConnection);
    m_failureConnection = {};
    // This connection exists only after discovery was requested, so the scanner is not told to
    // stop a discovery this run never asked for.
    if (m_readingsConnection) {
        disconnect(m_readingsConnection);
        m_readingsConnection = {};
        // Its outcome does not matter to a released run; the scanner's queue keeps the order.
        if (m_scanner)
            m_scanner->stop();
    }
}

// Turns from the list to one device. An id that is no longer listed is ignored.
void BluetoothFinderContent::track(const QString& id)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&id](const Device& device) { return device.id() == id; });
    if (found == m_devices.end())
        return;
    // A copy, so the target does not depend on the list's storage. It must be set before start(),
    // which clears the devices when there is no target.
    m_target = *found;
    m_targetSignal = BluetoothFinderSignal();
    m_elapsed = 0;
    if (m_state == ScanState::scanning) {
        // The same discovery goes on; only the run's length starts again.
        startProgress();
        refresh();
    } else {
        start();
        refresh();
    }
}

// Leaves tracking and shows the retained devices as a completed scan. An active run is released
// without finish(), and no new scan begins until the user asks for one.
void BluetoothFinderContent::showResults()
{
    if (m_state == ScanState::starting || m_state == ScanState::scanning)
        releaseScan();
    m_target.reset();
    m_state = ScanState::complete;
    refresh();
}

// Asks for permission, one request at a time: m_authorizing blocks a second one and disables the
// main button until requestAccess() has its answer.
void BluetoothFinderContent::authorize()
{
    if (!m_scanner || m_authorizing)
        return;
    m_authorizing = true;
    refresh();
    requestAccess(this, m_scanner);
}

QCoro::Task<> BluetoothFinderContent::requestAccess(QPointer<BluetoothFinderContent> self,
                                                    QPointer<BluetoothFinderScanner> scanner)
{
    bool granted = false;
    try {
        if (scanner) {
            auto requestPermissionTask = scanner->requestPermission();
            granted = co_await requestPermissionTask;
        }
    } catch (...) {
        // A platform that cannot ask counts as not granted.
        granted = false;
    }
    // No generation check here: the request belongs to the widget and not to a run, so only the
    // widget's existence matters.
    if (!self)
        co_return;
    self->m_authorizing = false;
    if (granted) {
        // The flag lets start() overrule one outdated denied report. Setting m_autoStart sends the
        // start through syncVisibility(), so if the app is still in the background the scan waits
        // for its return.
        self->m_permissionRequested = true;
        self->m_autoStart = true;
        self->syncVisibility();
    }
    self->refresh();
}

// The single button stops, authorizes or starts, depending on the state. Its cases must agree with
// mainButtonText(), or the label would promise a different action.
void BluetoothFinderContent::mainAction()
{
    switch (m_state) {
    case ScanState::starting:
    case ScanState::scanning:
        // Stopping by hand keeps the devices, which refresh() then presents as the last readings.
        finish(ScanState::stopped, true);
        return;
    case ScanState::denied:
        if (m_scanner && m_scanner->canRequestPermission()) {
            authorize();
            return;
        }
        start();
        return;
    case ScanState::complete:
    case ScanState::stopped:
    case ScanState::off:
    case ScanState::failed:
        start();
        return;
    case ScanState::unsupported:
        return;
    }
}

void BluetoothFinderContent::clearDevices()
{
    m_devices.clear();
}

// Widens the list as the scan goes on: second 3 is still strong, second 4 is wider, and from
// second 9 everything is listed. Outside a scan there is no narrowing.
BluetoothFinderScanStage BluetoothFinderContent::stage() const
{
    if (m_state != ScanState::scanning)
        return BluetoothFinderScanStage::all;
    if (m_elapsed <= bluetooth_finder_content_style::strongStageUntil)
        return BluetoothFinderScanStage::strong;
    if (m_elapsed <= bluetooth_finder_content_style::widerStageUntil)
        return BluetoothFinderScanStage::wider;
    return BluetoothFinderScanStage::all;
}

// Picks and orders the devices for display. The pointers refer into m_devices, so they must be
// used before the list is appended to or cleared. While tracking the result is empty, which also
// hides the list and its count.
QList<const Device*> BluetoothFinderContent::listed() const
{
    QList<const Device*> result;
    if (tracking())
        return result;
    const int floor = bluetoothFinderStageFloor(stage());
    for (const Device& device : m_devices) {
        // The floor is tested against strongest(), while the order below goes by the current
        // signal.
        if (device.strongest() >= floor)
            result.append(&device);
    }
    const bool scanning = m_state == ScanState::scanning;
    const int now = m_elapsed;
    // A device last heard in second 4 has an age of 6 in second 10 and is recent only if 6 is
    // below recentSeconds. One without any reading time is not recent.
    const auto recent = [now](const Device* device) {
        const auto last = device->signal().lastSecond();
        return last && now - *last < recentSeconds;
    };
    // During a scan, recently heard devices come first. Then the higher level wins, so -60 stands
    // before -75, and equal levels fall back to the discovery number, which keeps the order steady
    // between refreshes.
    std::stable_sort(result.begin(), result.end(), [&](const Device* a, const Device* b) {
        if (scanning && recent(a) != recent(b))
            return recent(a);
        // A device without a current level is ranked as the weakest possible.
        const int ca = a->signal().current().value_or(Device::weakestRssi);
        const int cb = b->signal().current().value_or(Device::weakestRssi);
        if (ca != cb)
            return ca > cb;
        return a->number() < b->number();
    });
    return result;
}

QString BluetoothFinderContent::statusText() const
{
    return m_status->text();
}
QString BluetoothFinderContent::stageText() const
{
    // isHidden() reports only an explicit hide. Unlike isVisible(), it gives the right answer even
    // when the page itself is not on screen.
    return m_stage->isHidden() ? QString() : m_stage->text();
}
QString BluetoothFinderContent::emptyText() const
{
    return m_empty->isHidden() ? QString() : m_empty->text();
}
QString BluetoothFinderContent::helpText() const
{
    return m_help->isHidden() ? QString() : m_help->text();
}
QString BluetoothFinderContent::countText() const
{
    return m_count->isHidden() ? QString() : m_count->text();
}
QPushButton* BluetoothFinderContent::mainButton() const
{
    return m_main->isHidden() ? nullptr : m_main;
}
QPushButton* BluetoothFinderContent::backButton() const
{
    return m_back->isHidden() ? nullptr : m_back;
}
BluetoothTargetCard* BluetoothFinderContent::targetCard() const
{
    return m_targetCard->isHidden() ? nullptr : m_targetCard;
}
BluetoothScanIndicator* BluetoothFinderContent::indicator() const
{
    return m_indicator->isHidden() ? nullptr : m_indicator;
}

bool BluetoothFinderContent::hasMainButton() const
{
    return m_state != ScanState::unsupported;
}

// Stopped and completed runs share a label that depends on whether a target is set. A denied state
// offers authorization only if the platform can still ask; otherwise the button simply tries
// again.
QString BluetoothFinderContent::mainButtonText() const
{
    const AppLocalizations texts = l10n();
    switch (m_state) {
    case ScanState::starting:
    case ScanState::scanning:
        return texts.toolStop();
    case ScanState::complete:
    case ScanState::stopped:
        return tracking() ? texts.bluetoothFinderTrackAgain() : texts.bluetoothFinderRescan();
    case ScanState::denied:
        if (m_scanner && m_scanner->canRequestPermission())
            return texts.bluetoothFinderAuthorize();
        return texts.toolRetry();
    case ScanState::off:
    case ScanState::failed:
        return texts.toolRetry();
    case ScanState::unsupported:
        return QString();
    }
    return QString();
}

// Brings the widgets in line with the current state. It runs on each reading and each tick as well
// as on state changes, so it starts nothing and can be repeated freely. The device list is
// computed once and reused for texts, count and cards.
void BluetoothFinderContent::refresh()
{
    const AppLocalizations texts = l10n();
    const bool scanning = m_state == ScanState::scanning;
    const bool running = scanning || m_state == ScanState::starting;
    const QList<const Device*> shown = listed();

    // The first text whose condition holds.
    QString status;
    switch (m_state) {
    case ScanState::starting:
        status = m_slowStart ? texts.bluetoothFinderWaitingForBluetooth() : texts.bluetoothFinderStarting();
        break;
    case ScanState::scanning:
        status = tracking() ? texts.bluetoothFinderTracking() : texts.bluetoothFinderScanning();
        break;
    case ScanState::complete:
        status = tracking()        ? texts.bluetoothFinderTrackingStopped()
                 : shown.isEmpty() ? texts.bluetoothFinderNoDevices()
                                   : texts.bluetoothFinderComplete();
        break;
    case ScanState::stopped:
        status = tracking()         ? texts.bluetoothFinderTrackingStopped()
                 : !shown.isEmpty() ? texts.bluetoothFinderLastReadings()
                                    : texts.bluetoothFinderStopped();
        break;
    case ScanState::off:
        status = texts.bluetoothFinderOff();
        break;
    case ScanState::denied:
        status = texts.bluetoothFinderPermission();
        break;
    case ScanState::unsupported:
        status = texts.bluetoothFinderUnavailable();
        break;
    case ScanState::failed:
        status = texts.bluetoothFinderFailed();
        break;
    }
    // Announced only when setText() returns true, so the refresh on every tick does not make a
    // screen reader repeat the status.
    if (bluetooth_finder_parts::setText(m_status, status))
        announce(m_status);

    // Header mark.
    m_indicator->setVisible(running);
    m_headerIcon->setVisible(!running);
    if (running) {
        // Stays empty while starting, because there is no elapsed share of a run to show yet.
        std::optional<qreal> progress;
        if (scanning)
            progress = qreal(m_elapsed) / (tracking() ? trackSeconds : scanSeconds);
        m_indicator->setProgress(progress, PlatformAppearance::instance().reducedMotion());
    }
    const bool showStage = scanning && !tracking();
    bluetooth_finder_parts::setText(m_stage,
                                    showStage ? bluetoothFinderStageText(texts, stage()) : QString());
    m_stage->setVisible(showStage);

    // Shown only during a scan; afterwards the status line itself says that no devices were found.
    const bool showEmpty = scanning && !tracking() && shown.isEmpty();
    bluetooth_finder_parts::setText(m_empty, texts.bluetoothFinderEmpty());
    m_empty->setVisible(showEmpty);

    if (m_target)
        m_targetCard->showTarget(*m_target, m_targetSignal, scanning, m_elapsed);
    m_targetCard->setVisible(tracking());
    // The help also stays after a scan as long as there are devices to choose from.
    const bool showHelp = !tracking() && (scanning || !shown.isEmpty());
    bluetooth_finder_parts::setText(m_help, texts.bluetoothFinderHelp());
    m_help->setVisible(showHelp);

    m_main->setVisible(hasMainButton());
    // Qt reads an ampersand in button text as a shortcut marker, so the text is escaped.
    m_main->setText(escapeMnemonic(mainButtonText()));
    m_main->setEnabled(!m_authorizing);
    m_back->setVisible(tracking());
    m_back->setText(escapeMnemonic(texts.bluetoothFinderBackToDevices()));
    // The row stays for the back button even when there is no main action, as in the unsupported
    // state while tracking.
    m_buttons->setVisible(hasMainButton() || tracking());

    m_count->setVisible(!shown.isEmpty());
    bluetooth_finder_parts::setText(
        m_count, shown.isEmpty() ? QString() : texts.bluetoothFinderDeviceCount(int(shown.size())));
    QList<QString> keys;
    keys.reserve(shown.size());
    for (const Device* device : shown)
        keys.append(device->id());
    // The card's click handler holds the id and not a pointer to the device, since m_devices can
    // move its elements as it grows.
    m_cards->sync(keys, [this](const QString& id) {
        auto* card = new BluetoothDeviceCard(m_list);
        connect(card, &BluetoothDeviceCard::activated, this, [this, id] { track(id); });
        return card;
    });
    // The cards are filled after the sync, when each listed id has its widget.
    for (const Device* device : shown)
        m_cards->widget(device->id())->showDevice(*device, scanning, m_elapsed);
    m_list->setVisible(!shown.isEmpty());
}

} // namespace velk
