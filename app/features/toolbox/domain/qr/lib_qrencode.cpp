/*
 * Defines libQrencode(), which takes the listed encoder functions from libqrencode.so.4 on demand.
 */
#include "features/toolbox/domain/qr/lib_qrencode.h"

namespace velk {

VELK_DEFINE_ON_DEMAND_TABLE(LibQrencode, libQrencode, VELK_LIB_QRENCODE_FUNCTIONS, "libqrencode.so.4")

} // namespace velk
