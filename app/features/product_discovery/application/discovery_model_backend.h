#pragma once

#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_settings.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/ai/domain/web_search_response.h"
#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace velk {

class PreferencesStore;
class SecureStore;

// What product discovery needs of the model services; the application gives the real ones (the
// keyring's model settings and a model client of its own), tests give doubles.
class DiscoveryModelBackend {
public:
    using UsageCallback = std::function<void(const ModelUsageRecord&)>;

    virtual ~DiscoveryModelBackend() = default;
    // Throws when the settings cannot be read.
    virtual QCoro::Task<ModelSettings> loadSettings() = 0;
    // One web search with the model; throws ModelFailureError.
    virtual QCoro::Task<WebSearchResponse> searchWeb(CustomModel model, QString query,
                                                     UsageCallback onUsage) = 0;
    // Ends the requests in flight with ModelFailure::cancelled.
    virtual void cancelPendingRequests() = 0;
};

// The backend as the application runs it: the model settings from the keyring and a model client
// that records usage in the usage store.
std::shared_ptr<DiscoveryModelBackend>
modelServicesDiscoveryBackend(std::shared_ptr<SecureStore> secureStore, HttpClient http,
                              std::shared_ptr<PreferencesStore> preferences);

} // namespace velk
