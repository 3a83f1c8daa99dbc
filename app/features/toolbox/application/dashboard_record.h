#pragma once

#include "features/environment/domain/dashboard_environment.h"
#include "features/toolbox/domain/clock/world_clock_city.h"
#include "features/toolbox/domain/dashboard_profile.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/tool_activity.h"
#include "features/toolbox/domain/tool_library.h"

#include "core/system/serial_queue.h"
#include "core/time/clock.h"
#include "core/time/instant.h"
#include "platform/preferences_store.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velk {

class DashboardLocationTracker;
class DashboardStore;

// The toolbox's record: the dashboard's order and modes, tool use and review, the personal
// library and the clock cities, read once and saved as one record through one ordered save queue.
// It tells its owner of every visible change through `notify`.
class DashboardRecord : public QObject {
public:
    // Whether a tool is busy at a time (a running stopwatch or countdown), so the review leaves it.
    using InUse = std::function<bool(DashboardTool tool, const Instant& at)>;

    DashboardRecord(std::shared_ptr<DashboardStore> store, std::shared_ptr<const Clock> clock,
                    std::function<void()> notify);
    ~DashboardRecord() override;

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
    const QList<WorldClockCity>& clockZones() const { return m_clockZones; }

    // ---- status
    // Why the record could not be read or written, while saveFailed() holds.
    enum class StorageProblem {
        none,
        // The stored record and its backup are there but do not read; defaults are in use.
        recordUnreadable,
        // The preferences file itself cannot be read or written (a folder in its place, no
        // permission, a full disk).
        storeUnusable,
    };

    bool loaded() const { return m_loaded; }
    bool saveFailed() const { return m_saveFailed; }
    StorageProblem storageProblem() const { return m_saveFailed ? m_storageProblem : StorageProblem::none; }
    // With storeUnusable: why the store failed, when it could tell, and the place concerned.
    PreferencesError::Cause storageCause() const { return m_storageCause; }
    const QString& storagePath() const { return m_storagePath; }
    bool disposed() const { return m_disposed; }
    // Saves queued and not yet finished; none once everything asked for has been written.
    int pendingSaves() const { return m_pendingSaves; }

    // ---- lifecycle
    // `afterLoad` runs once the stored record has been taken over, before any save may write.
    QCoro::Task<> load(std::function<void()> afterLoad = {});
    void dispose();
    void setInUse(InUse inUse) { m_inUse = std::move(inUse); }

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

    // ---- world clock
    void setClockCity(int index, WorldClockCity city);

    Instant now() const;

private:
    friend class DashboardLocationTracker;

    // The location choices saved with the record; the location tracker changes them.
    struct LocationChoices {
        std::optional<DashboardEnvironment> environment;
        // Off until the user turns it on: following sends the address to an IP lookup service.
        bool followDeviceLocation = false;
        bool networkLocationApproved = false;
        bool deviceLocationAllowed = false;
        bool locationPermissionRequested = false;
    };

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
    // The time as the device's wall clock reads it, for history and result records.
    Instant localNow() const;

    std::shared_ptr<DashboardStore> m_store;
    std::shared_ptr<const Clock> m_clock;
    std::function<void()> m_notify;
    InUse m_inUse;

    DashboardProfile m_profile = DashboardProfile::general;
    std::optional<QList<DashboardTool>> m_order;
    QMap<DashboardProfile, QList<DashboardTool>> m_modeToolOrders;
    ToolUsage m_usage;
    std::shared_ptr<const ToolActivity> m_activity;
    QString m_note;
    std::shared_ptr<const ToolLibrary> m_library;
    QList<WorldClockCity> m_clockZones;
    LocationChoices m_location;

    mutable std::optional<QList<DashboardTool>> m_automaticOrder;

    bool m_loaded = false;
    bool m_loadStarted = false;
    bool m_saveFailed = false;
    StorageProblem m_storageProblem = StorageProblem::none;
    PreferencesError::Cause m_storageCause = PreferencesError::Cause::unknown;
    QString m_storagePath;
    bool m_disposed = false;

    // The save queue: one save after another. It is held until load has taken the stored
    // record over, so nothing is written before it was read.
    SerialQueue m_saveQueue;
    SerialQueue::Hold m_loadHold;
    int m_pendingSaves = 0;
};

} // namespace velk
