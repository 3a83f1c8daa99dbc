/*
 * Defines libXcb() and the table it fills from libxcb.so.1.
 */
#include "platform/widgets/lib_xcb.h"

#if defined(VELK_HAS_XCB)

namespace velk {

VELK_DEFINE_ON_DEMAND_TABLE(LibXcb, libXcb, VELK_LIB_XCB_FUNCTIONS, "libxcb.so.1")

} // namespace velk

#endif
