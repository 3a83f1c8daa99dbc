#include "core/system/lib_crypto.h"

namespace velk {

// The ABI the headers describe.
VELK_DEFINE_ON_DEMAND_TABLE(LibCrypto, libCrypto, VELK_LIB_CRYPTO_FUNCTIONS, "libcrypto.so.3")

} // namespace velk
