/*
 * Widens the navigation rail linearly between its bounds: 1144 gives 184.
 */
#include "core/design/app_layout.h"

#include <algorithm>

namespace velk {

double AppLayout::expandedNavigationWidth(double width)
{
    return std::clamp((width - 1024.0) * 0.2 + 160.0, 160.0, 208.0);
}

} // namespace velk
