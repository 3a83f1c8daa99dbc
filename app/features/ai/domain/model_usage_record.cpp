/*
 * Builds usage records from a service's reply and converts them to and from stored JSON. A count
 * that is missing or unusable stays unset instead of turning into zero, and one count reader
 * serves both replies and stored records. Reading a stored record is strict about the model, kind,
 * time and optional texts, which throw when wrong, and lenient about counts, duration, status and
 * cost, which fall back. The reader of a stored item sits on top of that and turns bad JSON and
 * record errors into an empty result.
 */
#include "features/ai/domain/model_usage_record.h"

#include "features/ai/domain/model_record_error.h"

#include <array>
#include <cmath>
#include <limits>

namespace velk {

namespace {

// The lookup by name walks this list, so a kind missing here could be written but not read back.
constexpr std::array<ModelUsageKind, 4> kUsageKinds{ModelUsageKind::chat, ModelUsageKind::connectionTest,
                                                    ModelUsageKind::image, ModelUsageKind::webSearch};
// A status missing here would be read back as completed, the fallback in fromJson.
constexpr std::array<ModelUsageStatus, 3> kUsageStatuses{
    ModelUsageStatus::completed, ModelUsageStatus::failed, ModelUsageStatus::cancelled};

// An integer not below zero; anything else (absent, null, negative, real, text) is unknown.
std::optional<qint64> usageCount(const JsonValue& value)
{
    const auto integer = value.asInteger();
    if (!integer || *integer < 0)
        return std::nullopt;
    return integer;
}

// The fallback is used when the first key is absent and also when its value is unusable: -1 under
// `key` and 12 under `fallback` give 12. A zero is a known count and stops the search, since the
// test is for presence, not for value.
std::optional<qint64> usageFirstCount(const JsonValue& usage, const char* key, const char* fallback)
{
    const auto first = usageCount(usage[key]);
    return first ? first : usageCount(usage[fallback]);
}

// The first details object unless it is absent or null.
const JsonValue& usageDetails(const JsonValue& usage, const char* key, const char* fallback)
{
    // A first value of the wrong type, such as a text, is still chosen over the fallback; the
    // callers' isObject() test then drops it.
    const JsonValue& first = usage[key];
    return first.isNull() ? usage[fallback] : first;
}

// Absent and null both mean none. Anything else that is not a text throws, and the message names
// the key without quoting the value.
std::optional<QString> usageOptionalText(const JsonValue& object, const char* key)
{
    const JsonValue& value = object[key];
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ModelRecordError(std::string("A usage record's \"") + key + "\" must be a text");
    return value.asString();
}

// Unknown is written as null, which keeps it apart from a known zero.
JsonValue usageCountJson(const std::optional<qint64>& count)
{
    return count ? JsonValue(static_cast<long long>(*count)) : JsonValue();
}

} // namespace

QString modelUsageKindName(ModelUsageKind kind)
{
    switch (kind) {
    case ModelUsageKind::chat:
        return QStringLiteral("chat");
    case ModelUsageKind::connectionTest:
        return QStringLiteral("connectionTest");
    case ModelUsageKind::image:
        return QStringLiteral("image");
    case ModelUsageKind::webSearch:
        return QStringLiteral("webSearch");
    }
    return QString();
}

// Compares whole names with case, so "Image" gives none.
std::optional<ModelUsageKind> modelUsageKindFromName(const QString& name)
{
    for (ModelUsageKind kind : kUsageKinds) {
        if (modelUsageKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QString modelUsageStatusName(ModelUsageStatus status)
{
    switch (status) {
    case ModelUsageStatus::completed:
        return QStringLiteral("completed");
    case ModelUsageStatus::failed:
        return QStringLiteral("failed");
    case ModelUsageStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

std::optional<ModelUsageStatus> modelUsageStatusFromName(const QString& name)
{
    for (ModelUsageStatus status : kUsageStatuses) {
        if (modelUsageStatusName(status) == name)
            return status;
    }
    return std::nullopt;
}

ModelUsageRecord ModelUsageRecord::fromResponse(const Inputs& inputs)
{
    static const JsonValue none = JsonValue::object();
    // A usage that is not an object is read as an empty one. Every count then stays unset, while
    // the caller's own fields, such as the status and duration, are still recorded.
    const JsonValue& usage = inputs.usage.isObject() ? inputs.usage : none;

    ModelUsageRecord record;
    record.model = inputs.model;
    record.kind = inputs.kind;
    record.time = inputs.time;
    record.provider = inputs.provider;
    record.upstreamProvider = inputs.upstreamProvider;
    record.requestedModel = inputs.requestedModel;
    record.duration = inputs.duration;
    record.status = inputs.status;
    record.costUsd = inputs.costUsd;

    // Services use either of two names for the same count, so both are tried, here and for the
    // details objects below.
    record.input = usageFirstCount(usage, "prompt_tokens", "input_tokens");
    record.output = usageFirstCount(usage, "completion_tokens", "output_tokens");
    // A total the service reports is kept even if it differs from input plus output. Without one,
    // 120 in and 30 out give 150; if either part is unknown the total stays unknown rather than
    // showing half of the use.
    record.total = usageCount(usage["total_tokens"]);
    // Only a sum that cannot overflow stands in for a missing total.
    if (!record.total && record.input && record.output &&
        *record.input <= std::numeric_limits<qint64>::max() - *record.output)
        record.total = *record.input + *record.output;

    const JsonValue& inputDetails = usageDetails(usage, "prompt_tokens_details", "input_tokens_details");
    const JsonValue& outputDetails =
        usageDetails(usage, "completion_tokens_details", "output_tokens_details");
    if (outputDetails.isObject())
        record.reasoning = usageCount(outputDetails["reasoning_tokens"]);
    if (inputDetails.isObject())
        record.cachedInput = usageCount(inputDetails["cached_tokens"]);
    // This key lies directly in the usage object, not in the details, and is tried only when the
    // details gave no usable count. A cached count of 0 in the details is kept.
    if (!record.cachedInput)
        record.cachedInput = usageCount(usage["prompt_cache_hit_tokens"]);
    record.images = usageCount(usage["image_count"]);
    return record;
}

std::optional<double> ModelUsageRecord::reportedCost(const JsonValue& value)
{
    const auto number = value.asDouble();
    // The finite test is needed beside the comparison, because NaN < 0 is false and NaN would pass
    // as a cost.
    if (!number || !std::isfinite(*number) || *number < 0)
        return std::nullopt;
    // -0.0 reads as 0.0.
    return *number == 0 ? 0.0 : *number;
}

JsonValue ModelUsageRecord::toJson() const
{
    JsonValue object = JsonValue::object({
        {QStringLiteral("model"), model},
        {QStringLiteral("kind"), modelUsageKindName(kind)},
        {QStringLiteral("time"), time.toUtc().toIsoString()},
    });
    if (provider)
        object.insert(QStringLiteral("provider"), *provider);
    if (upstreamProvider)
        object.insert(QStringLiteral("upstreamProvider"), *upstreamProvider);
    if (requestedModel)
        object.insert(QStringLiteral("requestedModel"), *requestedModel);
    // A record read back can differ from the one written: 1999 microseconds are stored as 1 and
    // come back as one whole millisecond.
    if (duration) {
        // Whole milliseconds, the fraction cut off.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*duration).count();
        object.insert(QStringLiteral("durationMs"), static_cast<long long>(ms));
    }
    object.insert(QStringLiteral("status"), modelUsageStatusName(status));
    // These three counts are written even when unknown, then as null. The counts after them are
    // left out when unknown; fromJson reads both forms as unset.
    object.insert(QStringLiteral("input"), usageCountJson(input));
    object.insert(QStringLiteral("output"), usageCountJson(output));
    object.insert(QStringLiteral("total"), usageCountJson(total));
    if (reasoning)
        object.insert(QStringLiteral("reasoning"), usageCountJson(reasoning));
    if (cachedInput)
        object.insert(QStringLiteral("cachedInput"), usageCountJson(cachedInput));
    if (images)
        object.insert(QStringLiteral("images"), usageCountJson(images));
    // Checked again because fromResponse copies the caller's cost as it is, and JSON has no form
    // for NaN or infinity. A bad cost is left out so that the rest of the record can still be
    // written.
    if (costUsd && std::isfinite(*costUsd) && *costUsd >= 0)
        object.insert(QStringLiteral("costUsd"), *costUsd);
    return object;
}

ModelUsageRecord ModelUsageRecord::fromJson(const JsonValue& object)
{
    // The required fields are all checked before a record is filled, and each failure has its own
    // message naming the field.
    if (!object.isObject())
        throw ModelRecordError("A usage record must be an object");
    const auto model = object["model"].asString();
    if (!model)
        throw ModelRecordError("A usage record's \"model\" must be a text");
    const auto kindName = object["kind"].asString();
    if (!kindName)
        throw ModelRecordError("A usage record's \"kind\" must be a text");
    const auto kind = modelUsageKindFromName(*kindName);
    if (!kind)
        throw ModelRecordError("A usage record's \"kind\" names no kind");
    const auto timeText = object["time"].asString();
    if (!timeText)
        throw ModelRecordError("A usage record's \"time\" must be a text");
    const auto time = Instant::parse(*timeText);
    if (!time)
        throw ModelRecordError("A usage record's \"time\" is not a date and time");

    // Past this point only the three optional texts can raise a ModelRecordError.
    ModelUsageRecord record;
    record.model = *model;
    record.kind = *kind;
    record.time = *time;
    record.provider = usageOptionalText(object, "provider");
    record.upstreamProvider = usageOptionalText(object, "upstreamProvider");
    record.requestedModel = usageOptionalText(object, "requestedModel");
    // Kept below what microseconds can hold, so a huge stored value cannot overflow.
    if (const auto ms = usageCount(object["durationMs"]);
        ms && *ms <= std::numeric_limits<qint64>::max() / 1000)
        record.duration = std::chrono::milliseconds(*ms);
    // A status that is absent, not a text or not a known name reads as completed, whereas an
    // unknown kind is refused above.
    const auto statusName = object["status"].asString();
    record.status =
        modelUsageStatusFromName(statusName.value_or(QString())).value_or(ModelUsageStatus::completed);
    record.input = usageCount(object["input"]);
    record.output = usageCount(object["output"]);
    // Taken as stored, not worked out again: a null total stays unknown even when input and output
    // are both there.
    record.total = usageCount(object["total"]);
    record.reasoning = usageCount(object["reasoning"]);
    record.cachedInput = usageCount(object["cachedInput"]);
    record.images = usageCount(object["images"]);
    // Passes the same test as a reported cost, so a stored negative number becomes unknown.
    record.costUsd = reportedCost(object["costUsd"]);
    return record;
}

std::optional<ModelUsageRecord> ModelUsageRecord::fromStoredItem(QStringView item)
{
    const auto value = JsonValue::parse(item);
    if (!value || !value->isObject())
        return std::nullopt;
    // Only record errors become an empty result; any other exception goes on to the caller.
    try {
        return ModelUsageRecord::fromJson(*value);
    } catch (const ModelRecordError&) {
        return std::nullopt;
    }
}

} // namespace velk
