#pragma once

#include "core/system/on_demand_library.h"

#include <qrencode.h>

namespace velk {

// The QR encoder's functions, loaded when a code is first made (see on_demand_library.h).
#define VELK_LIB_QRENCODE_FUNCTIONS(X)                                                                       \
    X(QRcode_encodeData)                                                                                     \
    X(QRcode_free)

struct LibQrencode {
    VELK_LIB_QRENCODE_FUNCTIONS(VELK_ON_DEMAND_MEMBER)
};

// nullptr when the library or one of its functions is missing.
const LibQrencode* libQrencode();

} // namespace velk
