#include "core/system/lib_crypto.h"

#include <QtGlobal>

namespace velk {

namespace {

LibCrypto* load()
{
    static LibCrypto table;
#if defined(Q_OS_LINUX)
    // The ABI the headers describe.
    void* library = openOnDemandLibrary("libcrypto.so.3");
    bool complete = library != nullptr;
    VELK_LIB_CRYPTO_FUNCTIONS(VELK_ON_DEMAND_RESOLVE)
    return complete ? &table : nullptr;
#else
    VELK_LIB_CRYPTO_FUNCTIONS(VELK_ON_DEMAND_LINK)
    return &table;
#endif
}

} // namespace

const LibCrypto* libCrypto()
{
    static const LibCrypto* const loaded = load();
    return loaded;
}

} // namespace velk
