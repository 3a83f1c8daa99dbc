// The stored briefs and the discovery schedule. Reading never throws; a brief read keeps its
// rules (one to eight findings, approvals only of its own findings, statuses and reports only of
// approved ones) and reads back from its own JSON to the same JSON; a schedule reads back the same.

#include "fuzz/fuzz_support.h"

#include "core/json/json_value.h"
#include "features/product_discovery/domain/discovery_schedule.h"
#include "features/product_discovery/domain/product_brief.h"

using namespace velk;

namespace {

void discoveryRecordsRead(const QString& text)
{
    const DiscoverySchedule schedule = DiscoverySchedule::fromStoredText(text);
    fuzz::check(DiscoverySchedule::fromStoredText(schedule.toStoredText()) == schedule,
                "a schedule that does not read back");

    const std::optional<JsonValue> value = JsonValue::parse(text);
    if (!value)
        return;
    const std::optional<ProductBrief> brief = ProductBrief::restore(*value);
    if (!brief)
        return;
    fuzz::check(!brief->findings().isEmpty() &&
                    brief->findings().size() <= ProductFinding::researchFindingLimit,
                "a wrong number of findings");
    fuzz::check(brief->createdAt().isUtc(), "a creation time not in UTC");
    for (const QString& url : brief->approvedUrls()) {
        bool own = false;
        for (const ProductFinding& finding : brief->findings())
            own = own || finding.urlText() == url;
        // An approval may name a finding this version could not read, kept as stored.
        fuzz::check(own || brief->keepsUnreadParts(), "an approval of another finding");
    }
    for (const auto& [url, status] : brief->developmentStatuses())
        fuzz::check(brief->approvedUrls().contains(url), "a status of an unapproved finding");
    for (const auto& [url, report] : brief->developmentReports())
        fuzz::check(brief->approvedUrls().contains(url), "a report of an unapproved finding");
    const JsonValue json = brief->toJson();
    const std::optional<ProductBrief> again = ProductBrief::restore(json);
    fuzz::check(again && again->toJson() == json, "a brief that does not read back");
    for (const ProductFinding& finding : brief->findings())
        if (const std::optional<DevelopmentTask> task = brief->developmentTask(finding))
            fuzz::check(DevelopmentTask::decode(task->encode()).id() == task->id(),
                        "a task that does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forEachText(data, size, discoveryRecordsRead);
    return 0;
}
