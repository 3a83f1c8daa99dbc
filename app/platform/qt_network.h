#pragma once

#include "core/system/on_demand_library.h"
#include "platform/network_module/qt_network.h"

namespace velk {

struct QtNetwork {
    VELK_QT_NETWORK_ENTRIES(VELK_ON_DEMAND_MEMBER)
};

// Qt Network's entry points, loaded on the first call (from any thread); nullptr, with a warning
// once, when the module cannot be loaded.
const QtNetwork* qtNetwork();

} // namespace velk
