#include "core/system/lib_crypto.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace velk {

namespace {

#if defined(Q_OS_LINUX)
LibCrypto* load()
{
    // The ABI the headers describe; kept loaded for the rest of the run.
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static LibCrypto functions;
    bool complete = true;
#define VELK_LIB_CRYPTO_RESOLVE(name)                                                                        \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                             \
    complete = complete && functions.name != nullptr;
    VELK_LIB_CRYPTO_FUNCTIONS(VELK_LIB_CRYPTO_RESOLVE)
#undef VELK_LIB_CRYPTO_RESOLVE
    return complete ? &functions : nullptr;
}
#else
LibCrypto* load()
{
    static LibCrypto functions = [] {
        LibCrypto linked;
#define VELK_LIB_CRYPTO_LINK(name) linked.name = &::name;
        VELK_LIB_CRYPTO_FUNCTIONS(VELK_LIB_CRYPTO_LINK)
#undef VELK_LIB_CRYPTO_LINK
        return linked;
    }();
    return &functions;
}
#endif

} // namespace

const LibCrypto* libCrypto()
{
    static const LibCrypto* const loaded = load();
    return loaded;
}

} // namespace velk
