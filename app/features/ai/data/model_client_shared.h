#pragma once

// What every copy of a ModelClient shares; only for the client's own source files.

#include "features/ai/data/model_client.h"

namespace velk {

struct ModelClient::Shared {
    HttpClient http;
    ModelUsageStore usage;
    std::function<void()> onUsageSaveFailed;
    std::shared_ptr<const Clock> clock;
    // One cancellation per attempt under way.
    QHash<quint64, HttpCancelToken> inFlight;
    quint64 nextAttempt = 0;
};

} // namespace velk
