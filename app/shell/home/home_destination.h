#pragma once

#include "core/design/app_icons.h"

#include <QString>

#include <array>
#include <optional>

namespace velk {

// The four places of the home page, in navigation order; the value is the index.
enum class HomeDestination { toolbox = 0, webDirectory = 1, assistant = 2, mine = 3 };

inline constexpr int homeDestinationCount = 4;

const std::array<HomeDestination, homeDestinationCount>& allHomeDestinations();
int destinationIndex(HomeDestination destination);
// None outside 0 to 3.
std::optional<HomeDestination> destinationAt(int index);

// The catalog text in the language in force.
QString destinationLabel(HomeDestination destination);
AppIcon destinationIcon(HomeDestination destination);
AppIcon destinationSelectedIcon(HomeDestination destination);

} // namespace velk
