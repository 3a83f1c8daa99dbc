/*
 * Implements the assistant's backend by forwarding its requests to a ModelClient it owns. The
 * factory function returns a closure that builds a fresh backend, with a client of its own, on
 * each call.
 */
#include "features/assistant/application/assistant_backend.h"

#include "features/ai/data/model_client.h"
#include "features/ai/data/model_usage_store.h"

namespace velk {

namespace {

class ModelClientAssistantBackend : public AssistantBackend {
public:
    explicit ModelClientAssistantBackend(ModelClient client) : m_client(std::move(client)) {}

    // The client's requests keep what they need alive, so the backend may go while they run.
    QCoro::Task<AssistantReply> chat(CustomModel model, QList<JsonValue> messages, bool stream,
                                     ChatResponse::UpdateCallback onUpdate, UsageCallback onUsage) override
    {
        return m_client.chat(std::move(model), std::move(messages), stream, std::move(onUpdate),
                             std::move(onUsage));
    }
    QCoro::Task<QStringList> generateImage(CustomModel model, QString prompt, UsageCallback onUsage) override
    {
        return m_client.generateImage(std::move(model), std::move(prompt), std::move(onUsage));
    }
    QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query, UsageCallback onUsage) override
    {
        return m_client.searchWeb(std::move(model), std::move(query), std::move(onUsage));
    }
    // Reaches this backend's own client, which is not shared with the backend of another send.
    void cancelPendingRequests() override { m_client.cancelPendingRequests(); }

private:
    ModelClient m_client;
};

} // namespace

AssistantBackendFactory modelClientAssistantBackends(HttpClient http,
                                                     std::shared_ptr<PreferencesStore> preferences)
{
    // Captures the HTTP client and the preferences pointer by value, so the factory can outlive
    // the call that made it and keeps the preferences alive. The failure callback is passed per
    // call, so each send can supply its own.
    return [http, preferences](std::function<void()> onUsageSaveFailed) -> std::unique_ptr<AssistantBackend> {
        return std::make_unique<ModelClientAssistantBackend>(
            ModelClient(http, ModelUsageStore(preferences), std::move(onUsageSaveFailed)));
    };
}

} // namespace velk
