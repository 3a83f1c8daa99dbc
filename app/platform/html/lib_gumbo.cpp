/*
 * Defines the on-demand table of gumbo functions, bound to libgumbo.so.1.
 */
#include "platform/html/lib_gumbo.h"

namespace velk {

VELK_DEFINE_ON_DEMAND_TABLE(LibGumbo, libGumbo, VELK_LIB_GUMBO_FUNCTIONS, "libgumbo.so.1")

} // namespace velk
