#pragma once

#include "core/time/clock.h"
#include "features/ai/data/model_settings_store.h"
#include "features/ai/data/model_usage_store.h"
#include "platform/http/http_client.h"

#include <memory>

class QWidget;

namespace velk {

// What the model settings, editor and usage pages run on. The home page makes the stores once for
// the run; every page and link shares them.
struct ModelPageServices {
    std::shared_ptr<const ModelSettingsStore> settings;
    std::shared_ptr<const ModelUsageStore> usage;
    // The editor's connection tests and model lists.
    HttpClient http;
    // Start times of usage records; the system clock when none.
    std::shared_ptr<const Clock> clock;
};

// Whether a pushed page is still on its navigator's stack (shown or covered by another page):
// false once it is popped, even before it is deleted. A page outside a navigator counts while
// it lives. Every step after a wait asks this before it touches the page.
bool modelPageMounted(const QWidget* page);

} // namespace velk
