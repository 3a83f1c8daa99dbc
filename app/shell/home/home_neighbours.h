#pragma once

#include "features/toolbox/application/observable_value.h"
#include "shell/home/stand_ins/discovery_controller_placeholder.h"
#include "shell/home/stand_ins/source_history_placeholder.h"

#include <QString>

#include <functional>
#include <optional>

namespace velk {

// The neighbours' objects the home page owns for the run. Product discovery and the web directory
// are not built yet: these two names point at stand-ins and will name the real types then.
using HomeDiscoveryController = DiscoveryControllerPlaceholder;
using HomeSourceHistory = SourceHistoryPlaceholder;

// The observable values the home page hands to its destinations.
using OptionalTextValue = ObservableValue<std::optional<QString>>;
using OptionalActionValue = ObservableValue<std::optional<std::function<void()>>>;
using FlagValue = ObservableValue<bool>;

} // namespace velk
