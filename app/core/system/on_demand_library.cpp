#include "core/system/on_demand_library.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>

#include <string>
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

void* openOnDemandModule(const char* fileName)
{
#if defined(Q_OS_LINUX)
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&openOnDemandModule), &self) || !self.dli_fname)
        return nullptr;
    std::string folder(self.dli_fname);
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            return nullptr;
        folder.resize(slash);
        if (void* module = dlopen((folder + '/' + fileName).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return nullptr;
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
