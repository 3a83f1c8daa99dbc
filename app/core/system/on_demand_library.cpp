#include "core/system/on_demand_library.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace velk {

void* openOnDemandLibrary(const char* fileName)
{
#if defined(Q_OS_LINUX)
    // Kept loaded for the rest of the run; its symbols stay out of the global scope.
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
#else
    Q_UNUSED(fileName);
    return nullptr;
#endif
}

void* onDemandSymbol(void* library, const char* name)
{
#if defined(Q_OS_LINUX)
    return library ? dlsym(library, name) : nullptr;
#else
    Q_UNUSED(library);
    Q_UNUSED(name);
    return nullptr;
#endif
}

} // namespace velk
