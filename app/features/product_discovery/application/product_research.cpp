/*
 * Turns one topic and one moment into a finished brief. generate hands everything by value to the
 * static run, which caps the model, builds the prompt for the local day, awaits the backend's web
 * search and then has parse read the answer on a worker thread. The usage record reported during
 * the search is picked up afterwards and stored in the brief, and a failure while reading comes
 * back to the awaiting caller as the exception it was.
 */
#include "features/product_discovery/application/product_research.h"

#include "features/ai/domain/model_failure.h"
#include "features/product_discovery/application/discovery_model_backend.h"
#include "features/product_discovery/domain/product_research_answer.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <variant>

namespace velk {

namespace {

QDate researchLocalDate(const Instant& now, const QTimeZone& zone)
{
    // The date depends on the zone: 23:30 UTC is already the next day at UTC+2.
    return QDateTime::fromMSecsSinceEpoch(now.millisecondsSinceEpoch(), zone).date();
}

// The answer read on a worker thread: the brief, or what reading it threw.
using ResearchParse = std::variant<ProductBrief, std::exception_ptr>;

} // namespace

ProductResearch::ProductResearch(std::shared_ptr<DiscoveryModelBackend> backend)
    : m_backend(std::move(backend))
{
}

QString ProductResearch::query(QDate day, const std::optional<DashboardTool>& tool, const QString& locale)
{
    return productResearchQuery(day, tool, locale);
}

CustomModel ProductResearch::requestModel(const CustomModel& model)
{
    JsonValue json = model.toJson();
    // A model without a limit gets 3600, one with 8000 is lowered to 3600, and one with 1000 keeps
    // 1000.
    json.insert(QStringLiteral("outputLimit"),
                std::min(model.outputLimit.value_or(outputLimitCap), outputLimitCap));
    return CustomModel::fromJson(json);
}

ProductBrief ProductResearch::parse(const WebSearchResponse& response, Instant now, const QTimeZone& zone,
                                    std::optional<DashboardTool> tool, std::optional<ModelUsageRecord> usage)
{
    const QDate today = researchLocalDate(now, zone);
    QList<ProductFinding> findings = readProductResearchAnswer(response.text, response.sources, today, !tool);
    return ProductBrief(now, discoveryDay(today), std::move(findings), tool, std::move(usage));
}

QCoro::Task<ProductBrief> ProductResearch::generate(Instant now, QTimeZone zone, QString locale,
                                                    CustomModel model,
                                                    std::optional<DashboardTool> tool) const
{
    // Not a coroutine itself: run is static and takes its own share of the backend, so this object
    // may be gone before the search ends.
    return run(m_backend, now, std::move(zone), std::move(locale), std::move(model), tool);
}

QCoro::Task<ProductBrief> ProductResearch::run(std::shared_ptr<DiscoveryModelBackend> backend, Instant now,
                                               QTimeZone zone, QString locale, CustomModel model,
                                               std::optional<DashboardTool> tool)
{
    const CustomModel request = requestModel(model);
    const QString prompt = query(researchLocalDate(now, zone), tool, locale);
    // Shared with the callback, so the record has a home whichever of the two lives longer. A
    // later record overwrites an earlier one; with no call it stays empty and the brief carries no
    // usage.
    auto usage = std::make_shared<std::optional<ModelUsageRecord>>();
    auto search =
        backend->searchWeb(request, prompt, [usage](const ModelUsageRecord& record) { *usage = record; });
    const WebSearchResponse response = co_await search;
    // Up to 35000 characters of JSON: read off the UI thread.
    QFuture<ResearchParse> reading =
        QtConcurrent::run([response, now, zone, tool, kept = *usage]() -> ResearchParse {
            try {
                return parse(response, now, zone, tool, kept);
            } catch (...) {
                // Carried as a value because QtConcurrent passes on only QException types as they
                // are; others would arrive as QUnhandledException.
                return std::current_exception();
            }
        });
    ResearchParse parsed = co_await reading;
    if (auto* error = std::get_if<std::exception_ptr>(&parsed))
        std::rethrow_exception(*error);
    co_return std::get<ProductBrief>(std::move(parsed));
}

} // namespace velk
