/*
 * Joins the discovery interface to the model services: a settings store and a model client, both
 * held by the backend, with each call passed straight on. The factory at the end builds them from
 * the stores and HTTP client it is given.
 */
#include "features/product_discovery/application/discovery_model_backend.h"

#include "features/ai/data/model_client.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/data/model_usage_store.h"

namespace velk {

namespace {

class ModelServicesDiscoveryBackend : public DiscoveryModelBackend {
public:
    ModelServicesDiscoveryBackend(ModelSettingsStore settings, ModelClient client)
        : m_settings(std::move(settings)), m_client(std::move(client))
    {
    }

    QCoro::Task<ModelSettings> loadSettings() override { return m_settings.load(); }
    QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query, UsageCallback onUsage) override
    {
        // Hands back the client's own task without awaiting it, so its result and its errors reach
        // the caller unchanged.
        return m_client.searchWeb(std::move(model), std::move(query), std::move(onUsage));
    }
    void cancelPendingRequests() override { m_client.cancelPendingRequests(); }

private:
    ModelSettingsStore m_settings;
    ModelClient m_client;
};

} // namespace

std::shared_ptr<DiscoveryModelBackend>
modelServicesDiscoveryBackend(std::shared_ptr<SecureStore> secureStore, HttpClient http,
                              std::shared_ptr<PreferencesStore> preferences)
{
    // Callers only see the interface; the concrete class stays private here.
    return std::make_shared<ModelServicesDiscoveryBackend>(
        ModelSettingsStore(std::move(secureStore)),
        ModelClient(std::move(http), ModelUsageStore(std::move(preferences))));
}

} // namespace velk
