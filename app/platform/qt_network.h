#pragma once

#include "core/system/on_demand_library.h"
#include "platform/network_module/qt_network.h"

#include <QCoroTask>

namespace velk {

struct QtNetwork {
    VELK_QT_NETWORK_ENTRIES(VELK_ON_DEMAND_MEMBER)
};

// Qt Network's entry points, loaded on the first call (from any thread); nullptr, with a warning
// once, when the module cannot be loaded.
const QtNetwork* qtNetwork();
// The same, loaded on a pool thread the first time, so the UI thread never waits for the loading.
QCoro::Task<const QtNetwork*> loadQtNetwork();
// Starts loading the module on a pool thread, ahead of the first use.
void warmQtNetwork();

} // namespace velk
