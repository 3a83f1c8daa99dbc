/*
 * Connects the interpretation to the stored model settings and the model client. The factory
 * yields a backend that forwards each call to its own settings store and client.
 */
#include "features/wisdom/application/wisdom_ai_model_services.h"

#include "features/ai/data/model_client.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/data/model_usage_store.h"

namespace velk {

namespace {

class ModelServicesWisdomAiBackend : public WisdomAiBackend {
public:
    ModelServicesWisdomAiBackend(ModelSettingsStore settings, ModelClient client)
        : m_settings(std::move(settings)), m_client(std::move(client))
    {
    }

    QCoro::Task<ModelSettings> loadSettings() override { return m_settings.load(); }
    QCoro::Task<AssistantReply> chat(CustomModel model, QList<JsonValue> messages) override
    {
        // The task is returned without being awaited here, so a failure inside it reaches whoever
        // awaits it, in this case WisdomAi::explain.
        return m_client.chat(std::move(model), std::move(messages), false);
    }
    void cancelPendingRequests() override { m_client.cancelPendingRequests(); }

private:
    ModelSettingsStore m_settings;
    ModelClient m_client;
};

} // namespace

WisdomAiBackendFactory modelServicesWisdomAiFactory(std::shared_ptr<SecureStore> secureStore, HttpClient http,
                                                    std::shared_ptr<PreferencesStore> preferences)
{
    // The captures are copies, so the factory can outlive this call and be used repeatedly. Each
    // use builds a new client, which keeps one backend's cancelPendingRequests on its own client
    // object.
    return [secureStore, http, preferences]() -> std::unique_ptr<WisdomAiBackend> {
        return std::make_unique<ModelServicesWisdomAiBackend>(
            ModelSettingsStore(secureStore), ModelClient(http, ModelUsageStore(preferences)));
    };
}

} // namespace velk
