#pragma once

#include "core/time/instant.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/ai/domain/web_search_response.h"
#include "features/product_discovery/domain/product_brief.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace velk {

class DiscoveryModelBackend;

// One research run: the prompt for the day and topic, a web search with a model that can search,
// and the strict reading of its answer into a new brief.
class ProductResearch {
public:
    // Output tokens asked for at most (and when the model sets no limit).
    static constexpr qint64 outputLimitCap = 3600;

    explicit ProductResearch(std::shared_ptr<DiscoveryModelBackend> backend);

    // Searches with `model` (its output limit capped) in the `locale` for the topic (none: new
    // apps) and reads the answer; `zone` gives the local day of `now`. Throws what the search
    // throws and ModelFailureError(invalidResponse) for an answer that yields no finding.
    QCoro::Task<ProductBrief> generate(Instant now, QTimeZone zone, QString locale, CustomModel model,
                                       std::optional<DashboardTool> tool) const;

    // The prompt.
    static QString query(QDate day, const std::optional<DashboardTool>& tool, const QString& locale);
    // The model as sent: a copy through its JSON form with "outputLimit" at most the cap.
    static CustomModel requestModel(const CustomModel& model);
    // The brief of an answer (no approvals). Throws ModelFailureError(invalidResponse).
    static ProductBrief parse(const WebSearchResponse& response, Instant now, const QTimeZone& zone,
                              std::optional<DashboardTool> tool, std::optional<ModelUsageRecord> usage);

private:
    static QCoro::Task<ProductBrief> run(std::shared_ptr<DiscoveryModelBackend> backend, Instant now,
                                         QTimeZone zone, QString locale, CustomModel model,
                                         std::optional<DashboardTool> tool);

    std::shared_ptr<DiscoveryModelBackend> m_backend;
};

} // namespace velk
