#pragma once

#include "features/toolbox/application/observable_value.h"
#include "features/web_directory/data/website_source_history.h"
#include "shell/home/stand_ins/discovery_controller_placeholder.h"

#include <QString>

#include <functional>
#include <optional>

namespace velk {

// The neighbours' objects the home page owns for the run. Product discovery is not built yet: its
// name points at a stand-in and will name the real type then.
using HomeDiscoveryController = DiscoveryControllerPlaceholder;
using HomeSourceHistory = WebsiteSourceHistory;

// The observable values the home page hands to its destinations.
using OptionalTextValue = ObservableValue<std::optional<QString>>;
using OptionalActionValue = ObservableValue<std::optional<std::function<void()>>>;
using FlagValue = ObservableValue<bool>;

} // namespace velk
