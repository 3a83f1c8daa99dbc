#pragma once

#include "features/wisdom/application/wisdom_ai.h"
#include "platform/http/http_client.h"

#include <memory>

namespace velk {

class PreferencesStore;
class SecureStore;

// The interpretation's model services as the application runs them: the model settings from the
// keyring and, per page, a model client of its own that records usage in the usage store.
WisdomAiBackendFactory modelServicesWisdomAiFactory(std::shared_ptr<SecureStore> secureStore, HttpClient http,
                                                    std::shared_ptr<PreferencesStore> preferences);

} // namespace velk
