#pragma once

#include "core/system/observable_value.h"
#include "features/product_discovery/application/product_discovery_controller.h"
#include "features/web_directory/data/website_source_history.h"

#include <QString>

#include <functional>
#include <optional>

namespace velk {

// The neighbours' objects the home page owns for the run.
using HomeDiscoveryController = ProductDiscoveryController;
using HomeSourceHistory = WebsiteSourceHistory;

// The observable values the home page hands to its destinations.
using OptionalTextValue = ObservableValue<std::optional<QString>>;
using OptionalActionValue = ObservableValue<std::optional<std::function<void()>>>;
using FlagValue = ObservableValue<bool>;

} // namespace velk
