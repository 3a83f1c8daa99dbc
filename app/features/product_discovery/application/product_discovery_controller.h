#pragma once

#include "core/time/clock.h"
#include "features/product_discovery/application/discovery_model_backend.h"
#include "features/product_discovery/application/product_research.h"
#include "features/product_discovery/data/product_brief_store.h"
#include "features/product_discovery/domain/discovery_schedule.h"
#include "features/product_discovery/domain/product_brief.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace velk {

class PreferencesStore;
class SecureStore;
class TimerHandle;
class TimerSource;

// What went wrong last, as the discovery screens show it.
enum class DiscoveryError {
    // Reading or writing the store failed.
    storage,
    // No configured model can search the web.
    modelRequired,
    // The research request or its answer failed.
    request,
};

// What the controller runs on.
struct DiscoveryControllerServices {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<TimerSource> timers;
    // None: every generation fails with the request error.
    std::shared_ptr<DiscoveryModelBackend> backend;
};

// The services of the running application: the system clock, Qt timers, and the model services
// over the keyring (none without one) with usage kept in the preferences.
DiscoveryControllerServices applicationDiscoveryServices(std::shared_ptr<PreferencesStore> preferences,
                                                         std::shared_ptr<SecureStore> secureStore,
                                                         HttpClient http);

// The one observable object behind product discovery. It generates a brief on request, or by
// itself on the schedule while the application is in the foreground, picks a model that can
// search the web, and makes every change of the stored briefs through the brief store.
// Generation, configuration and brief changes exclude one another (generating and saving); the
// controller keeps at most one schedule timer. changed() is emitted on every visible change;
// after dispose() nothing is emitted and late results change nothing.
class ProductDiscoveryController : public QObject {
    Q_OBJECT
public:
    // The longest single timer wait: a longer one is waited out a day at a time, checking the
    // clock again each time (sleep and clock changes move the due moment).
    static constexpr std::chrono::hours longestTimerWait{24};

    explicit ProductDiscoveryController(DiscoveryControllerServices services, QObject* parent = nullptr);
    ~ProductDiscoveryController() override;

    // The language tag research answers are written in; "en" until the home page sets it.
    // Setting it does not notify.
    const QString& locale() const { return m_locale; }
    void setLocale(const QString& languageTag) { m_locale = languageTag; }

    const DiscoverySchedule& schedule() const { return m_schedule; }
    // Newest first.
    const QList<ProductBrief>& briefs() const { return m_briefs; }
    bool loaded() const { return m_loaded; }
    bool generating() const { return m_generating; }
    bool saving() const { return m_saving; }
    bool selectingModel() const { return m_selectingModel; }
    bool cancelled() const { return m_cancelled; }
    bool foreground() const { return m_foreground; }
    bool disposed() const { return m_disposed; }
    const std::optional<DiscoveryError>& error() const { return m_error; }
    // The name of the model the running generation uses.
    const std::optional<QString>& activeModel() const { return m_activeModel; }
    // Whether the schedule timer is set.
    bool hasCheckTimer() const;
    // When the next automatic check is due (none before the first attempt).
    std::optional<Instant> nextCheck() const;
    // Neither generating nor saving: the screens enable their controls then.
    bool idle() const { return !m_generating && !m_saving; }

    // Reads the schedule, then the briefs; a failure leaves the state and sets the storage error.
    QCoro::Task<> load();
    // Researches the topic (none: new apps) unless a brief of today and that topic exists.
    QCoro::Task<> generate(std::optional<DashboardTool> tool);
    // Ends a running generation before it stores anything.
    void cancel();
    // Leaving the foreground cancels a running generation; the schedule runs only in it.
    void setForeground(bool foreground);
    QCoro::Task<> configure(bool automatic, DiscoveryCadence cadence);
    // Each gives false, changing nothing, while not loaded, generating or saving, or when the
    // store refuses (the storage error is then set).
    QCoro::Task<bool> approve(ProductBrief brief, ProductFinding finding);
    QCoro::Task<bool> updateDevelopmentStatus(ProductBrief brief, ProductFinding finding,
                                              DevelopmentStatus status);
    QCoro::Task<bool> applyDevelopmentReport(ProductBrief brief, ProductFinding finding,
                                             DevelopmentReport report);

    // The stored brief of the local day of `now` and the topic.
    std::optional<ProductBrief> briefFor(const Instant& now, const std::optional<DashboardTool>& tool) const;
    // The brief and finding whose development task has the id.
    std::optional<std::pair<ProductBrief, ProductFinding>> findDevelopmentTask(const QString& taskId) const;
    // Now, and its local date in the clock's zone.
    Instant today() const;
    QDate localDate(const Instant& moment) const;

    // Stops the timer and the requests in flight and drops every listener.
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<std::optional<CustomModel>> selectModel();
    QCoro::Task<bool> saveBriefs(std::function<QCoro::Task<QList<ProductBrief>>()> change);
    void scheduleCheck();
    void finishGeneration(const Instant& now);
    void notify();

    DiscoveryControllerServices m_services;
    ProductBriefStore m_store;
    ProductResearch m_research;

    QString m_locale = QStringLiteral("en");
    DiscoverySchedule m_schedule;
    QList<ProductBrief> m_briefs;
    bool m_loaded = false;
    bool m_generating = false;
    bool m_saving = false;
    bool m_selectingModel = false;
    bool m_cancelled = false;
    bool m_foreground = false;
    bool m_disposed = false;
    std::optional<DiscoveryError> m_error;
    std::optional<QString> m_activeModel;
    std::unique_ptr<TimerHandle> m_checkTimer;
};

} // namespace velk
