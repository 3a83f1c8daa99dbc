#pragma once

#include "features/environment/domain/dashboard_environment_repository.h"
#include "features/toolbox/application/calculator_history_store.h"
#include "features/toolbox/application/observable_value.h"
#include "features/toolbox/application/stopwatch_measure.h"
#include "features/toolbox/domain/calculation/calculator.h"
#include "features/toolbox/domain/calculation/dice.h"
#include "features/toolbox/domain/calculation/length_unit.h"
#include "features/toolbox/domain/clock/world_clock_city.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/stopwatch/stopwatch_lap.h"
#include "features/toolbox/domain/tool_activity.h"
#include "features/toolbox/domain/tool_library.h"
#include "platform/http/http_client.h"

#include "core/system/secure_random.h"
#include "core/system/serial_queue.h"
#include "core/time/clock.h"
#include "core/time/instant.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velk {

class DashboardStore;
class PreferencesStore;

// What the controller works with; tests hand in doubles.
struct DashboardControllerServices {
    std::shared_ptr<DashboardStore> store;
    std::shared_ptr<DashboardEnvironmentRepository> environment;
    std::shared_ptr<CalculatorHistoryStore> calculatorHistory;
    std::shared_ptr<const Clock> clock;
    // Measures the stopwatch; monotonic, so a change of the wall clock never moves it.
    std::shared_ptr<MonotonicSource> monotonic;
    // The calculator's rand(): numbers from 0 up to but excluding 1.
    std::function<double()> random;
    // The dice; the system's generator when none is given.
    std::shared_ptr<SecureRandom> secureRandom;
};

// The services of the running application over its preferences store: the system clocks, the
// record and calculator history stores, and the environment repository with the platform's
// positioning and connectivity, `http` for its web services and the naming tables under
// `assetsPath`.
DashboardControllerServices applicationDashboardServices(std::shared_ptr<PreferencesStore> preferences,
                                                         HttpClient http, const QString& assetsPath);

// The toolbox's one holder of shared state. Screens read its fields, change them only through its
// operations and refresh on changed(), which is emitted on every visible change. Most of the state
// is saved as one record through one ordered save queue; the instruments' working state lives for
// the run only.
class DashboardController : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::microseconds;

    // What evaluateCalculator gave: exactly one of error and value is set.
    using Calculation = CalculatorResult;

    explicit DashboardController(DashboardControllerServices services, QObject* parent = nullptr);
    ~DashboardController() override;

    // ---- record state
    DashboardProfile profile() const { return m_profile; }
    const std::optional<QList<DashboardTool>>& order() const { return m_order; }
    const QMap<DashboardProfile, QList<DashboardTool>>& modeToolOrders() const { return m_modeToolOrders; }
    const ToolUsage& usage() const { return m_usage; }
    const ToolActivity& activity() const { return *m_activity; }
    const QString& note() const { return m_note; }
    const ToolLibrary& library() const { return *m_library; }
    // The library as the very object held now; the same object until the next change.
    std::shared_ptr<const ToolLibrary> libraryObject() const { return m_library; }
    const std::optional<DashboardEnvironment>& environment() const { return m_environment; }
    const QList<WorldClockCity>& clockZones() const { return m_clockZones; }
    bool followsDeviceLocation() const { return m_followDeviceLocation; }
    bool networkLocationApproved() const { return m_networkLocationApproved; }
    bool deviceLocationAllowed() const { return m_deviceLocationAllowed; }
    bool locationPermissionRequested() const { return m_locationPermissionRequested; }

    // ---- status
    bool loaded() const { return m_loaded; }
    bool saveFailed() const { return m_saveFailed; }
    bool disposed() const { return m_disposed; }
    // Saves queued and not yet finished; none once everything asked for has been written.
    int pendingSaves() const { return m_pendingSaves; }

    // ---- location state
    bool dashboardVisible() const { return m_dashboardVisible; }
    const QString& languageTag() const { return m_languageTag; }
    bool locating() const { return m_locating; }
    bool locationUnavailable() const { return m_locationUnavailable; }
    bool environmentLoading() const { return m_environmentLoading; }
    bool environmentUnavailable() const { return m_environmentUnavailable; }
    quint64 conditionsToken() const { return m_conditionsToken; }
    bool hasLocationSubscription() const { return bool(m_locationSubscription); }

    // The tool that the picker asks the dashboard to reveal.
    ObservableValue<std::optional<DashboardTool>>* selectedTool() const { return m_selectedTool; }

    // ---- lifecycle
    QCoro::Task<> load();
    void dispose();

    // ---- tools and modes
    bool isToolEnabled(DashboardTool tool) const;
    QList<DashboardTool> enabledTools() const;
    QList<DashboardTool> removedTools() const;
    void selectProfile(DashboardProfile mode);
    QList<DashboardTool> generalTools() const;
    QList<DashboardTool> visibleTools() const;
    void move(DashboardTool tool, DashboardTool target);
    void setVisible(DashboardTool tool, bool visible);
    void setManual();
    void setAutomatic();

    // ---- use and review
    QCoro::Task<bool> recordUse(DashboardTool tool);
    QList<DashboardTool> inactiveTools(const Instant& now) const;
    QCoro::Task<bool> reviewTool(DashboardTool tool, bool remove);

    // ---- personal library
    QCoro::Task<bool> toggleFavorite(DashboardTool tool);
    QCoro::Task<bool> saveNote(QString text, std::optional<QString> expectedNote = std::nullopt);
    QCoro::Task<bool> saveResult(DashboardTool tool, QString text);
    QCoro::Task<bool> deleteRecord(ToolRecord record);
    QCoro::Task<bool> clearHistory();
    QCoro::Task<bool> addChecklistItems(QStringList texts);
    QCoro::Task<bool> addChecklistReminder(QString text, ChecklistReminder reminder);
    QCoro::Task<bool> updateChecklistItem(QString id, std::optional<bool> done = std::nullopt,
                                          std::optional<QString> text = std::nullopt);
    QCoro::Task<bool> updateChecklistReminder(ChecklistItem item, std::optional<ChecklistReminder> reminder);
    QCoro::Task<bool> deleteChecklistItem(ChecklistItem item);
    std::optional<ChecklistItem> nextChecklistReminder() const;

    // ---- calculator
    const std::optional<QString>& calculatedExpression() const { return m_calculatedExpression; }
    const std::optional<Calculation>& calculation() const { return m_calculation; }
    CalculatorAngle calculatorAngle() const { return m_calculatorAngle; }
    std::optional<double> calculatorAnswer() const { return m_calculatorAnswer; }
    std::optional<double> calculatorMemory() const { return m_calculatorMemory; }
    QCoro::Task<> calculate(QString expression);
    std::optional<double> previewCalculation(const QString& expression) const;
    std::optional<Calculation> calculationFor(const QString& expression) const;
    void invalidateCalculation();
    void setCalculatorAngle(CalculatorAngle angle);
    void recallCalculation(const CalculatorHistoryEntry& entry);
    bool addToCalculatorMemory(double x);
    void clearCalculatorMemory();
    // The history the calculations are written to; its write queue is shared with the history page.
    std::shared_ptr<CalculatorHistoryStore> calculatorHistory() const { return m_services.calculatorHistory; }

    // ---- converter and dates
    LengthUnit lengthFrom() const { return m_lengthFrom; }
    LengthUnit lengthTo() const { return m_lengthTo; }
    void setLengthUnits(LengthUnit from, LengthUnit to);
    const Instant& startDate() const { return m_startDate; }
    const Instant& endDate() const { return m_endDate; }
    void setDates(const Instant& start, const Instant& end);

    // ---- dice
    const DiceSetup& diceSetup() const { return m_diceSetup; }
    const QList<DiceRoll>& diceRolls() const { return m_diceRolls; }
    void roll(std::optional<DiceSetup> setup = std::nullopt);
    // Grows by one with every roll: two rolls with the same faces are equal, so a view tells a
    // new roll by this count.
    quint64 diceRollCount() const { return m_diceRollCount; }
    void configureDice(const DiceSetup& setup);

    // ---- countdown
    Duration timerDuration() const { return m_timerDuration; }
    Duration timerRemaining() const { return m_timerRemaining; }
    const std::optional<Instant>& timerEndsAt() const { return m_timerEndsAt; }
    const std::optional<Instant>& countdownTarget() const { return m_countdownTarget; }
    const std::optional<QString>& timerDescription() const { return m_timerDescription; }
    Duration timeRemaining(const Instant& now) const;
    void setTimer(Duration duration, std::optional<QString> description = std::nullopt);
    void prepareCountdownTo(const Instant& target);
    void resetTimer();
    void toggleTimer();

    // ---- stopwatch
    bool stopwatchRunning() const;
    Duration stopwatchElapsed() const;
    bool stopwatchSession() const { return m_stopwatchSession; }
    bool hasStoppedStopwatchSession() const;
    // Newest first; copies share each lap's note.
    const QList<StopwatchLap>& stopwatchLaps() const { return m_stopwatchLaps; }
    void toggleStopwatch();
    void addLap();
    void resetStopwatch();
    void clearStopwatchHistory();

    // ---- world clock
    void setClockCity(int index, WorldClockCity city);

    // ---- location and environment
    void setLocationVisibility(bool visible, const QString& languageTag);
    void setFollowDeviceLocation(bool on);
    void setDeviceLocationAllowed(bool allowed);
    QCoro::Task<> selectEnvironment(DashboardLocation location);
    void refreshEnvironment();
    void clearEnvironment();
    // A run of the location stream of its own for a screen's one-off read, with the user's
    // permissions (device positioning, IP lookups); none without a repository. Destroy it to stop.
    std::unique_ptr<LocationSubscription>
    watchLocations(const QString& languageTag, DashboardEnvironmentRepository::LocationListener listener);
    // Place search and offline naming for the location page; none without a repository.
    std::shared_ptr<DashboardEnvironmentRepository> environmentRepository() const
    {
        return m_services.environment;
    }

signals:
    void changed();

private:
    struct PersistOptions {
        std::optional<QString> expectedNote;
        std::optional<ChecklistItem> expectedReminderItem;
        std::optional<QString> noteUpdate;
        std::function<ToolActivity(const ToolActivity&)> updateActivity;
        std::function<ToolLibrary(const ToolLibrary&)> updateLibrary;
    };

    void notify();
    QCoro::Task<bool> persist(PersistOptions options = {});
    QCoro::Task<bool> commit();
    QCoro::Task<bool> runSaveStep(PersistOptions options);
    QCoro::Task<bool> updateLibrary(std::function<ToolLibrary(const ToolLibrary&)> transform);

    const QList<DashboardTool>& automaticOrder() const;
    void refreshAutomaticOrder();
    QList<DashboardTool> suggestedTools() const;
    void trackUse(DashboardTool tool);
    std::function<ToolLibrary(const ToolLibrary&)> historyUpdate(DashboardTool tool);
    bool inactive(const ToolActivity& activity, DashboardTool tool, const Instant& now) const;
    Instant now() const;
    // The time as the device's wall clock reads it, for history and result records.
    Instant localNow() const;

    void trackLocation(bool refresh = false);
    void stopLocation();
    void onLocationEvent(const DashboardEnvironmentRepository::LocationEvent& event, bool refresh);
    QCoro::Task<> readConditions(DashboardLocation location, bool sameArea);
    static bool sameArea(const std::optional<DashboardLocation>& first, const DashboardLocation& second);
    static DashboardLocation carryLocationMetadata(const DashboardLocation& fix,
                                                   const DashboardLocation& earlier);
    void disposeLaps();

    DashboardControllerServices m_services;

    DashboardProfile m_profile = DashboardProfile::general;
    std::optional<QList<DashboardTool>> m_order;
    QMap<DashboardProfile, QList<DashboardTool>> m_modeToolOrders;
    ToolUsage m_usage;
    std::shared_ptr<const ToolActivity> m_activity;
    QString m_note;
    std::shared_ptr<const ToolLibrary> m_library;
    std::optional<DashboardEnvironment> m_environment;
    QList<WorldClockCity> m_clockZones;
    // Off until the user turns it on: following sends the address to an IP lookup service.
    bool m_followDeviceLocation = false;
    bool m_networkLocationApproved = false;
    bool m_deviceLocationAllowed = false;
    bool m_locationPermissionRequested = false;

    mutable std::optional<QList<DashboardTool>> m_automaticOrder;

    bool m_loaded = false;
    bool m_loadStarted = false;
    bool m_saveFailed = false;
    bool m_disposed = false;

    bool m_dashboardVisible = false;
    QString m_languageTag = QStringLiteral("en");
    std::unique_ptr<LocationSubscription> m_locationSubscription;
    quint64 m_conditionsToken = 0;
    // Which subscription an event belongs to, so a late event of a cancelled one is ignored.
    quint64 m_subscriptionRun = 0;
    bool m_firstLocatedEvent = true;
    bool m_locating = false;
    bool m_locationUnavailable = false;
    bool m_environmentLoading = false;
    bool m_environmentUnavailable = false;

    std::optional<QString> m_calculatedExpression;
    std::optional<Calculation> m_calculation;
    CalculatorAngle m_calculatorAngle = CalculatorAngle::degrees;
    std::optional<double> m_calculatorAnswer;
    std::optional<double> m_calculatorMemory;
    LengthUnit m_lengthFrom = LengthUnit::mile;
    LengthUnit m_lengthTo = LengthUnit::kilometer;
    Instant m_startDate;
    Instant m_endDate;
    DiceSetup m_diceSetup;
    QList<DiceRoll> m_diceRolls;
    quint64 m_diceRollCount = 0;
    Duration m_timerDuration = std::chrono::seconds(300);
    Duration m_timerRemaining = std::chrono::seconds(300);
    std::optional<Instant> m_timerEndsAt;
    std::optional<Instant> m_countdownTarget;
    std::optional<QString> m_timerDescription;
    StopwatchMeasure m_stopwatch;
    bool m_stopwatchSession = false;
    QList<StopwatchLap> m_stopwatchLaps;

    ObservableValue<std::optional<DashboardTool>>* m_selectedTool;

    // The save queue: one save after another. It is held until load has taken the stored
    // record over, so nothing is written before it was read.
    SerialQueue m_saveQueue;
    SerialQueue::Hold m_loadHold;
    int m_pendingSaves = 0;
};

} // namespace velk
