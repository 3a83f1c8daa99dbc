#pragma once

#include "core/json/json_value.h"
#include "features/ai/domain/chat_response.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/ai/domain/web_search_response.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velk {

class PreferencesStore;

// The model requests of one send. The application's backend is a model client of its own that
// keeps usage records in the usage store; tests script one. Every request reports its usage
// record to `onUsage` once it has ended, failed and cancelled requests too, and throws
// ModelFailureError (ModelFailure::cancelled after cancelPendingRequests).
class AssistantBackend {
public:
    using UsageCallback = std::function<void(const ModelUsageRecord&)>;

    virtual ~AssistantBackend() = default;
    virtual QCoro::Task<AssistantReply> chat(CustomModel model, QList<JsonValue> messages, bool stream,
                                             ChatResponse::UpdateCallback onUpdate,
                                             UsageCallback onUsage) = 0;
    virtual QCoro::Task<QStringList> generateImage(CustomModel model, QString prompt,
                                                   UsageCallback onUsage) = 0;
    virtual QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query,
                                                     UsageCallback onUsage) = 0;
    virtual void cancelPendingRequests() = 0;
};

// Makes the backend of one send; `onUsageSaveFailed` runs when a usage record could not be
// stored.
using AssistantBackendFactory =
    std::function<std::unique_ptr<AssistantBackend>(std::function<void()> onUsageSaveFailed)>;

// Backends over a new ModelClient each, storing usage records in the preferences' usage store.
AssistantBackendFactory modelClientAssistantBackends(HttpClient http,
                                                     std::shared_ptr<PreferencesStore> preferences);

} // namespace velk
