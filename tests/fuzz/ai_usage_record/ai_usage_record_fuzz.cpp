// libFuzzer target for the usage readers: any bytes, read as a service's "usage" value, give
// counts that are never negative and a record whose stored form reads back the same; read as a
// stored item, they give a record (that also reads back the same) or nothing, never a crash.
#include "features/ai/data/model_usage_store.h"

#include <cstddef>
#include <cstdint>

namespace {

void usageFuzzCheckRoundTrip(const velk::ModelUsageRecord& record)
{
    const auto back = velk::ModelUsageStore::decodeItem(record.toJson().toCompactString());
    if (!back || *back != record)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));

    velk::ModelUsageRecord::Inputs inputs;
    inputs.usage = velk::JsonValue::parseUtf8(data).value_or(velk::JsonValue());
    inputs.model = QStringLiteral("model");
    inputs.time = velk::Instant::fromMillisecondsSinceEpoch(1'700'000'000'000);
    inputs.duration = std::chrono::milliseconds(12);
    if (inputs.usage.isObject())
        inputs.costUsd = velk::ModelUsageRecord::reportedCost(inputs.usage["cost"]);
    const velk::ModelUsageRecord counted = velk::ModelUsageRecord::fromResponse(inputs);
    for (const auto& count : {counted.input, counted.output, counted.total, counted.reasoning, counted.cachedInput,
                              counted.images}) {
        if (count && *count < 0)
            __builtin_trap();
    }
    usageFuzzCheckRoundTrip(counted);

    const auto stored = velk::ModelUsageStore::decodeItem(QString::fromUtf8(data));
    if (stored)
        usageFuzzCheckRoundTrip(*stored);
    return 0;
}
