#include "features/toolbox/domain/qr/lib_qrencode.h"

#include <QtGlobal>

namespace velk {

namespace {

LibQrencode* load()
{
    static LibQrencode table;
#if defined(Q_OS_LINUX)
    void* library = openOnDemandLibrary("libqrencode.so.4");
    bool complete = library != nullptr;
    VELK_LIB_QRENCODE_FUNCTIONS(VELK_ON_DEMAND_RESOLVE)
    return complete ? &table : nullptr;
#else
    VELK_LIB_QRENCODE_FUNCTIONS(VELK_ON_DEMAND_LINK)
    return &table;
#endif
}

} // namespace

const LibQrencode* libQrencode()
{
    static const LibQrencode* const loaded = load();
    return loaded;
}

} // namespace velk
