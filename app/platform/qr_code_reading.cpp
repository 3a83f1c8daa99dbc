/*
 * Checks a grey image's dimensions and passes it to the ZXing entry, which fills the list of codes
 * found. The result is also empty when the image is refused or the entries cannot be had.
 */
#include "platform/qr_code_reading.h"

#include "core/system/on_demand_library.h"
#include "platform/zxing_module/zxing_qr_reading.h"

#include <QtDebug>

namespace velk {

namespace {

#define VELK_ZXING_ENTRIES(X) X(velk_read_qr_codes)
struct ZxingEntries {
    VELK_ZXING_ENTRIES(VELK_ON_DEMAND_MEMBER)
};

// The module beside the host program (on_demand_library.h), or ZXing linked in.
VELK_DEFINE_MODULE_TABLE(ZxingEntries, zxingEntries, VELK_ZXING_ENTRIES, VELK_ZXING_MODULE,
                         "QR codes cannot be read")

} // namespace

QList<DetectedCode> readQrCodes(const uchar* grey, int width, int height, qsizetype bytesPerLine)
{
    QList<DetectedCode> found;
    // Rows may be padded but not short: width 100 passes with 104 bytes per line, not with 96.
    if (!grey || width <= 0 || height <= 0 || bytesPerLine < width)
        return found;
    if (const ZxingEntries* zxing = zxingEntries())
        zxing->velk_read_qr_codes(grey, width, height, bytesPerLine, &found);
    return found;
}

} // namespace velk
