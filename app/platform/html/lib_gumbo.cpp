#include "platform/html/lib_gumbo.h"

#include <QtGlobal>

namespace velk {

namespace {

LibGumbo* load()
{
    static LibGumbo table;
#if defined(Q_OS_LINUX)
    void* library = openOnDemandLibrary("libgumbo.so.1");
    bool complete = library != nullptr;
    VELK_LIB_GUMBO_FUNCTIONS(VELK_ON_DEMAND_RESOLVE)
    return complete ? &table : nullptr;
#else
    VELK_LIB_GUMBO_FUNCTIONS(VELK_ON_DEMAND_LINK)
    return &table;
#endif
}

} // namespace

const LibGumbo* libGumbo()
{
    static const LibGumbo* const loaded = load();
    return loaded;
}

} // namespace velk
