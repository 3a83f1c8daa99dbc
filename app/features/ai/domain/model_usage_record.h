#pragma once

#include "core/json/json_value.h"
#include "core/time/instant.h"

#include <QString>

#include <chrono>
#include <optional>

namespace velk {

enum class ModelUsageKind { chat, connectionTest, image, webSearch };
enum class ModelUsageStatus { completed, failed, cancelled };

// Stored member names: "chat", "connectionTest", ...; "completed", "failed", "cancelled".
QString modelUsageKindName(ModelUsageKind kind);
std::optional<ModelUsageKind> modelUsageKindFromName(const QString& name);
QString modelUsageStatusName(ModelUsageStatus status);
std::optional<ModelUsageStatus> modelUsageStatusFromName(const QString& name);

// What one request to a model service cost and how it ended. Counts are never negative;
// costUsd is finite and not negative.
struct ModelUsageRecord {
    // The model that answered (as the service reported it, when acceptable), else the one asked for.
    QString model;
    ModelUsageKind kind = ModelUsageKind::chat;
    // When the request started.
    Instant time;
    std::optional<QString> provider;
    std::optional<QString> upstreamProvider;
    std::optional<QString> requestedModel;
    std::optional<std::chrono::microseconds> duration;
    ModelUsageStatus status = ModelUsageStatus::completed;
    std::optional<qint64> input;
    std::optional<qint64> output;
    std::optional<qint64> total;
    std::optional<qint64> reasoning;
    std::optional<qint64> cachedInput;
    std::optional<qint64> images;
    std::optional<double> costUsd;

    // The labels, times and status as given; the counts read from the service's "usage" value
    // in whichever dialect it speaks (chat completions or Responses). Never fails.
    struct Inputs {
        JsonValue usage;
        QString model;
        std::optional<QString> provider;
        std::optional<QString> upstreamProvider;
        std::optional<QString> requestedModel;
        ModelUsageKind kind = ModelUsageKind::chat;
        ModelUsageStatus status = ModelUsageStatus::completed;
        Instant time;
        std::optional<std::chrono::microseconds> duration;
        std::optional<double> costUsd;
    };
    static ModelUsageRecord fromResponse(const Inputs& inputs);

    // A finite number not below zero, as a real; none otherwise.
    static std::optional<double> reportedCost(const JsonValue& value);

    // Members in the stored order; "input", "output" and "total" always (null when unknown), the
    // other optional members only when known.
    JsonValue toJson() const;
    // Throws ModelRecordError when "model", "kind" or "time" is missing or malformed, or when
    // "provider", "upstreamProvider" or "requestedModel" is present and not a text or null.
    // Malformed counts, durations and costs read as unknown; an unknown status as completed.
    static ModelUsageRecord fromJson(const JsonValue& object);
    // One item of the stored list: the compact JSON text of toJson(), and its reading (none when
    // it is not JSON, not an object or not a usage record).
    QString toStoredItem() const { return toJson().toCompactString(); }
    static std::optional<ModelUsageRecord> fromStoredItem(QStringView item);

    friend bool operator==(const ModelUsageRecord&, const ModelUsageRecord&) = default;
};

} // namespace velk
