/*
 * Maps the home destinations to their order, index, label and icons. The enum's value doubles as
 * the index, so the conversions are plain casts, and the list must keep the same order as the
 * values.
 */
#include "shell/home/home_destination.h"

#include "core/localization/localization.h"

namespace velk {

const std::array<HomeDestination, homeDestinationCount>& allHomeDestinations()
{
    static const std::array<HomeDestination, homeDestinationCount> all = {
        HomeDestination::toolbox, HomeDestination::webDirectory, HomeDestination::assistant,
        HomeDestination::mine};
    return all;
}

int destinationIndex(HomeDestination destination)
{
    return int(destination);
}

// The range is checked first because a cast would accept any integer: 3 gives mine, while -1 and 4
// give nothing.
std::optional<HomeDestination> destinationAt(int index)
{
    if (index < 0 || index >= homeDestinationCount)
        return std::nullopt;
    return HomeDestination(index);
}

QString destinationLabel(HomeDestination destination)
{
    // Looked up at each call and not cached, so a caller holding the text must ask again after a
    // language change.
    const AppLocalizations texts = l10n();
    switch (destination) {
    case HomeDestination::toolbox:
        return texts.toolbox();
    case HomeDestination::webDirectory:
        return texts.webDirectory();
    case HomeDestination::assistant:
        return texts.aiAssistant();
    case HomeDestination::mine:
        return texts.myTab();
    }
    // Reached only by a value outside the four enumerators; the icon functions fall back to the
    // toolbox icons instead.
    return {};
}

AppIcon destinationIcon(HomeDestination destination)
{
    switch (destination) {
    case HomeDestination::toolbox:
        return AppIcon::toolbox;
    case HomeDestination::webDirectory:
        return AppIcon::webDirectory;
    case HomeDestination::assistant:
        return AppIcon::assistant;
    case HomeDestination::mine:
        return AppIcon::mine;
    }
    return AppIcon::toolbox;
}

AppIcon destinationSelectedIcon(HomeDestination destination)
{
    switch (destination) {
    case HomeDestination::toolbox:
        return AppIcon::toolboxSelected;
    case HomeDestination::webDirectory:
        return AppIcon::webDirectorySelected;
    case HomeDestination::assistant:
        return AppIcon::assistantSelected;
    case HomeDestination::mine:
        return AppIcon::mineSelected;
    }
    return AppIcon::toolboxSelected;
}

} // namespace velk
