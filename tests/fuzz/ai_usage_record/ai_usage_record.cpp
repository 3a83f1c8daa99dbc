// libFuzzer target for the usage readers. Any bytes, read as a service's "usage" value, give
// counts that are never negative and a record whose stored item reads back the same; read as a
// stored item, they give a record that also reads back the same, or nothing.
#include "features/ai/domain/model_usage_record.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

namespace {

void usageFuzzRoundTrip(const velk::ModelUsageRecord& record)
{
    const auto back = velk::ModelUsageRecord::fromStoredItem(record.toStoredItem());
    velk::fuzz::check(back.has_value(), "a written record reads back");
    velk::fuzz::check(*back == record, "a written record reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::ModelUsageRecord::Inputs inputs;
    inputs.usage = velk::JsonValue::parseUtf8(velk::fuzz::bytesOf(data, size)).value_or(velk::JsonValue());
    inputs.model = QStringLiteral("model");
    inputs.time = velk::Instant::fromMillisecondsSinceEpoch(1'700'000'000'000);
    inputs.duration = std::chrono::milliseconds(12);
    if (inputs.usage.isObject())
        inputs.costUsd = velk::ModelUsageRecord::reportedCost(inputs.usage["cost"]);
    const velk::ModelUsageRecord counted = velk::ModelUsageRecord::fromResponse(inputs);
    for (const auto& count : {counted.input, counted.output, counted.total, counted.reasoning,
                              counted.cachedInput, counted.images})
        velk::fuzz::check(!count || *count >= 0, "counts are never negative");
    velk::fuzz::check(!counted.costUsd || *counted.costUsd >= 0, "costs are never negative");
    usageFuzzRoundTrip(counted);

    velk::fuzz::forEachText(data, size, [](const QString& text) {
        if (const auto stored = velk::ModelUsageRecord::fromStoredItem(text))
            usageFuzzRoundTrip(*stored);
    });
    return 0;
}
