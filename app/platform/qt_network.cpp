#include "platform/qt_network.h"

#include <QtDebug>

namespace velk {

#if defined(VELK_NETWORK_MODULE)
VELK_DEFINE_LOADED_TABLE(QtNetwork, qtNetwork, VELK_QT_NETWORK_ENTRIES,
                         ::velk::openOnDemandModule(VELK_NETWORK_MODULE),
                         qWarning("velk: %s could not be loaded; nothing goes over the network",
                                  VELK_NETWORK_MODULE))
#else
VELK_DEFINE_LINKED_TABLE(QtNetwork, qtNetwork, VELK_QT_NETWORK_ENTRIES)
#endif

} // namespace velk
