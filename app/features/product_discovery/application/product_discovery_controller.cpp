/*
 * Holds the discovery schedule and the stored briefs in memory and runs the coroutines that load,
 * research and change them. Until load has succeeded the other operations return at once. Each
 * operation that writes raises m_generating or m_saving before its first wait, notifies, awaits
 * the store or the research, and takes over the new state only after the store has accepted it.
 * Most then lead back to scheduleCheck, which starts a due generation or arms the timer that calls
 * it again.
 */
#include "features/product_discovery/application/product_discovery_controller.h"

#include "core/system/timer_source.h"
#include "features/ai/data/model_client.h"
#include "features/product_discovery/domain/discovery_topic.h"

#include <QDateTime>
#include <QPointer>

#include <exception>

// Results of co_await are kept in named variables: GCC 12 can destroy non-trivial temporaries
// of a co_await expression twice. After every wait the controller checks that it still exists
// and has not been disposed before it touches its state.

namespace velk {

DiscoveryControllerServices applicationDiscoveryServices(std::shared_ptr<PreferencesStore> preferences,
                                                         std::shared_ptr<SecureStore> secureStore,
                                                         HttpClient http)
{
    DiscoveryControllerServices services;
    services.clock = std::make_shared<SystemClock>();
    services.timers = std::make_shared<QtTimerSource>();
    // The preferences are passed on here before they are moved into the services below; the other
    // order would hand the backend a null pointer.
    if (secureStore)
        services.backend =
            modelServicesDiscoveryBackend(std::move(secureStore), std::move(http), preferences);
    services.preferences = std::move(preferences);
    return services;
}

// The store and the research are built from m_services, so that member must stay declared ahead of
// them.
ProductDiscoveryController::ProductDiscoveryController(DiscoveryControllerServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_store(m_services.preferences),
      m_research(m_services.backend)
{
    // The clock and the timers are filled in here and then used without a check. The preferences
    // and the backend may stay null, so their users test for it.
    if (!m_services.clock)
        m_services.clock = std::make_shared<SystemClock>();
    if (!m_services.timers)
        m_services.timers = std::make_shared<QtTimerSource>();
}

ProductDiscoveryController::~ProductDiscoveryController()
{
    m_checkTimer.reset();
}

bool ProductDiscoveryController::hasCheckTimer() const
{
    return m_checkTimer && m_checkTimer->isActive();
}

std::optional<Instant> ProductDiscoveryController::nextCheck() const
{
    return m_schedule.nextCheck(m_services.clock->localZone());
}

Instant ProductDiscoveryController::today() const
{
    return m_services.clock->now();
}

// The zone decides the day: 23:30 UTC on the 4th is already the 5th at UTC+2, and briefs are
// matched by that local day.
QDate ProductDiscoveryController::localDate(const Instant& moment) const
{
    return QDateTime::fromMSecsSinceEpoch(moment.millisecondsSinceEpoch(), m_services.clock->localZone())
        .date();
}

void ProductDiscoveryController::notify()
{
    if (!m_disposed)
        emit changed();
}

// ---------------------------------------------------------------- loading

QCoro::Task<> ProductDiscoveryController::load()
{
    QPointer<ProductDiscoveryController> self(this);
    // A copy in the coroutine, so the store's own pending work does not depend on a member of a
    // controller that may be destroyed meanwhile.
    const ProductBriefStore store = m_store;
    try {
        // Thrown only to reach the handler below, which reports a missing store like a failed
        // read.
        if (!m_services.preferences)
            throw std::runtime_error("No preferences store");
        auto readingSchedule = store.loadSchedule();
        DiscoverySchedule schedule = co_await readingSchedule;
        if (!self || m_disposed)
            co_return;
        auto readingBriefs = store.load();
        QList<ProductBrief> briefs = co_await readingBriefs;
        if (!self || m_disposed)
            co_return;
        // Assigned together after both reads succeeded, so a new schedule is never paired with old
        // briefs.
        m_schedule = std::move(schedule);
        m_briefs = std::move(briefs);
        m_loaded = true;
        m_error.reset();
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        m_error = DiscoveryError::storage;
        notify();
        co_return;
    }
    notify();
    scheduleCheck();
}

// ---------------------------------------------------------------- generating

QCoro::Task<std::optional<CustomModel>> ProductDiscoveryController::selectModel()
{
    // The local copy keeps the backend alive during the wait. Nothing after it touches a member,
    // so no check for a destroyed controller is needed here.
    auto backend = m_services.backend;
    if (!backend)
        throw std::runtime_error("No model services");
    auto loading = backend->loadSettings();
    const ModelSettings settings = co_await loading;
    // The default model wins if it has a web search endpoint; otherwise the first configured one
    // that has it is taken. Finding none gives an empty result, which generate reports differently
    // from a throw.
    if (const std::optional<CustomModel> preferred = settings.defaultModel();
        preferred && ModelClient::webSearchEndpoint(*preferred))
        co_return preferred;
    for (const CustomModel& model : settings.models())
        if (ModelClient::webSearchEndpoint(model))
            co_return model;
    co_return std::nullopt;
}

QCoro::Task<> ProductDiscoveryController::generate(std::optional<DashboardTool> tool)
{
    QPointer<ProductDiscoveryController> self(this);
    const Instant now = today();
    // An existing brief for this day and topic makes the call a silent no-op: no error is set and
    // no notification sent.
    if (!m_loaded || m_generating || m_saving || m_disposed || briefFor(now, tool))
        co_return;
    m_generating = true;
    m_cancelled = false;
    m_error.reset();
    notify();

    const ProductBriefStore store = m_store;
    const ProductResearch research = m_research;
    try {
        // While this is set, cancel only raises its flag and leaves the backend's requests alone;
        // the check after the wait picks the flag up.
        m_selectingModel = true;
        auto selecting = selectModel();
        const std::optional<CustomModel> model = co_await selecting;
        if (!self)
            co_return;
        m_selectingModel = false;
        if (m_cancelled || m_disposed) {
            finishGeneration(now);
            co_return;
        }
        if (!model) {
            // Leaves before the attempt is recorded, so a missing model does not use up the
            // scheduled run.
            m_error = DiscoveryError::modelRequired;
            finishGeneration(now);
            co_return;
        }
        m_activeModel = model->name;
        DiscoverySchedule attempted = m_schedule;
        // Recorded before the research starts, so a run that fails or is cancelled later still
        // counts as an attempt and is not repeated at once.
        attempted.lastAttempt = now;
        auto savingAttempt = store.saveSchedule(attempted);
        co_await savingAttempt;
        if (!self)
            co_return;
        m_schedule = attempted;
        if (m_cancelled || m_disposed) {
            finishGeneration(now);
            co_return;
        }
        notify();
        auto researching = research.generate(now, m_services.clock->localZone(), m_locale, *model, tool);
        ProductBrief brief = co_await researching;
        if (!self)
            co_return;
        if (m_cancelled || m_disposed) {
            finishGeneration(now);
            co_return;
        }
        // From here cancel has no effect, since the brief is being written. The flag also tells
        // the handler below that a throw came from the store.
        m_saving = true;
        notify();
        auto adding = store.add(std::move(brief));
        QList<ProductBrief> briefs = co_await adding;
        if (!self)
            co_return;
        if (!m_disposed)
            m_briefs = std::move(briefs);
    } catch (...) {
        if (!self)
            co_return;
        // Cancelling makes pending requests fail, and that failure is expected, so it is not shown
        // as an error.
        if (!m_cancelled && !m_disposed)
            m_error = m_saving ? DiscoveryError::storage : DiscoveryError::request;
    }
    finishGeneration(now);
}

// Common end of every generation whose controller still exists. The flags are cleared even after
// dispose; only notifying and scheduling are skipped then.
void ProductDiscoveryController::finishGeneration(const Instant& now)
{
    m_generating = false;
    m_saving = false;
    m_selectingModel = false;
    m_activeModel.reset();
    if (m_disposed)
        return;
    notify();
    // Reschedules only if the next check lies after this run's start. With no attempt recorded, as
    // when no model was found, scheduleCheck would see the check as due and start the same failing
    // run again in an endless loop.
    if (const std::optional<Instant> due = nextCheck(); due && *due > now)
        scheduleCheck();
}

// Only asks for the stop: m_generating stays set until generate reaches its next check, so no
// other operation can start in between.
void ProductDiscoveryController::cancel()
{
    if (!m_generating || m_saving || m_cancelled)
        return;
    m_cancelled = true;
    if (!m_selectingModel && m_services.backend)
        m_services.backend->cancelPendingRequests();
    notify();
}

void ProductDiscoveryController::setForeground(bool foreground)
{
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    notify();
    if (!foreground)
        cancel();
    // Runs in both directions: in the background it just drops the timer, and on return it starts
    // an overdue check at once or arms a new timer.
    scheduleCheck();
}

// ---------------------------------------------------------------- schedule

void ProductDiscoveryController::scheduleCheck()
{
    // Dropped before any of the returns below, so a state that forbids checks also leaves no old
    // timer behind.
    m_checkTimer.reset();
    if (m_disposed || !m_foreground || !m_loaded || !m_schedule.automatic || m_generating || m_saving)
        return;
    const Instant now = today();
    const std::optional<Instant> due = nextCheck();
    // No due moment means nothing was ever attempted, so the wait is 0 and the first check runs
    // now.
    const qint64 waitMicros = due ? due->microsecondsSince(now) : 0;
    if (waitMicros <= 0) {
        const QString day = discoveryDay(localDate(now));
        // Any brief of today is enough, whatever its topic, while generate itself looks only for
        // one with the same topic.
        for (const ProductBrief& brief : m_briefs)
            if (brief.day() == day)
                return;
        // Not awaited: generate raises m_generating before it first suspends and reports its
        // outcome through the controller's state.
        generate(discoveryTopic(localDate(now)));
        return;
    }
    // Rounded up, so the check never comes before the due moment; capped, so a long wait is
    // measured against the clock again every day.
    const std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds((waitMicros + 999) / 1000), longestTimerWait);
    QPointer<ProductDiscoveryController> self(this);
    m_checkTimer = m_services.timers->startSingleShot(wait, [self] {
        if (self)
            self->scheduleCheck();
    });
}

QCoro::Task<> ProductDiscoveryController::configure(bool automatic, DiscoveryCadence cadence)
{
    QPointer<ProductDiscoveryController> self(this);
    if (!m_loaded || m_generating || m_saving || m_disposed)
        co_return;
    // Edited as a copy, so a failed save leaves the schedule in use as it was.
    DiscoverySchedule schedule = m_schedule;
    schedule.automatic = automatic;
    schedule.cadence = cadence;
    m_saving = true;
    m_error.reset();
    notify();
    const ProductBriefStore store = m_store;
    try {
        auto saving = store.saveSchedule(schedule);
        co_await saving;
        if (!self)
            co_return;
        m_schedule = schedule;
    } catch (...) {
        if (!self)
            co_return;
        m_error = DiscoveryError::storage;
    }
    // Must be cleared before scheduleCheck, which returns early while a save is under way.
    m_saving = false;
    if (m_disposed)
        co_return;
    notify();
    scheduleCheck();
}

// ---------------------------------------------------------------- brief changes

QCoro::Task<bool>
ProductDiscoveryController::saveBriefs(std::function<QCoro::Task<QList<ProductBrief>>()> change)
{
    // Shared path of the brief changes. The change is a function rather than a started task, so a
    // refused call never reaches the store; its captures live in this coroutine until the store is
    // done.
    QPointer<ProductDiscoveryController> self(this);
    if (!m_loaded || m_generating || m_saving || m_disposed)
        co_return false;
    m_saving = true;
    m_error.reset();
    notify();
    bool saved = false;
    try {
        auto changing = change();
        QList<ProductBrief> briefs = co_await changing;
        if (!self)
            co_return false;
        // The store returns the whole updated list, which replaces the one in memory instead of
        // being merged into it.
        if (!m_disposed)
            m_briefs = std::move(briefs);
        // Set even if the controller was disposed during the wait, because the stored briefs did
        // change.
        saved = true;
    } catch (...) {
        if (!self)
            co_return false;
        m_error = DiscoveryError::storage;
    }
    m_saving = false;
    if (!m_disposed) {
        notify();
        scheduleCheck();
    }
    co_return saved;
}

QCoro::Task<bool> ProductDiscoveryController::approve(ProductBrief brief, ProductFinding finding)
{
    const ProductBriefStore store = m_store;
    // Everything is captured by value, because the store may still be working after approve has
    // returned its task.
    return saveBriefs([store, brief = std::move(brief), finding = std::move(finding)] {
        return store.approve(brief, finding);
    });
}

QCoro::Task<bool> ProductDiscoveryController::updateDevelopmentStatus(ProductBrief brief,
                                                                      ProductFinding finding,
                                                                      DevelopmentStatus status)
{
    const ProductBriefStore store = m_store;
    return saveBriefs([store, brief = std::move(brief), finding = std::move(finding), status] {
        return store.updateDevelopmentStatus(brief, finding, status);
    });
}

QCoro::Task<bool> ProductDiscoveryController::applyDevelopmentReport(ProductBrief brief,
                                                                     ProductFinding finding,
                                                                     DevelopmentReport report)
{
    const ProductBriefStore store = m_store;
    return saveBriefs(
        [store, brief = std::move(brief), finding = std::move(finding), report = std::move(report)] {
            return store.applyDevelopmentReport(brief, finding, report);
        });
}

// ---------------------------------------------------------------- reading

std::optional<ProductBrief>
ProductDiscoveryController::briefFor(const Instant& now, const std::optional<DashboardTool>& tool) const
{
    // Without a tool only a brief that has no topic matches, so a general brief and one for a tool
    // can exist on the same day.
    const QString day = discoveryDay(localDate(now));
    for (const ProductBrief& brief : m_briefs)
        if (brief.day() == day && brief.topic() == tool)
            return brief;
    return std::nullopt;
}

std::optional<std::pair<ProductBrief, ProductFinding>>
ProductDiscoveryController::findDevelopmentTask(const QString& taskId) const
{
    // Tasks are derived from each brief and finding on the spot, and the first match wins. The
    // pair holds copies, which stay valid when a later save replaces the list.
    for (const ProductBrief& brief : m_briefs)
        for (const ProductFinding& finding : brief.findings())
            if (const std::optional<DevelopmentTask> task = brief.developmentTask(finding);
                task && task->id() == taskId)
                return std::pair{brief, finding};
    return std::nullopt;
}

void ProductDiscoveryController::dispose()
{
    if (m_disposed)
        return;
    // Raised before the requests are cancelled, so coroutines that wake up because of it already
    // see the controller as disposed.
    m_disposed = true;
    m_checkTimer.reset();
    if (m_services.backend)
        m_services.backend->cancelPendingRequests();
    // The null receiver and slot match every connection to this signal, whoever made it.
    disconnect(this, &ProductDiscoveryController::changed, nullptr, nullptr);
}

} // namespace velk
