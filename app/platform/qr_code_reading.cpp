#include "platform/qr_code_reading.h"

#include "platform/zxing_module/zxing_qr_reading.h"

#if defined(VELK_ZXING_MODULE)
#include "core/system/on_demand_library.h"

#include <QtDebug>
#endif

namespace velk {

namespace {

#if defined(VELK_ZXING_MODULE)
using ReadQrCodes = decltype(&velk_read_qr_codes);

// The module beside the host program (on_demand_library.h).
ReadQrCodes zxingModule()
{
    static const ReadQrCodes read = [] {
        const auto entry = reinterpret_cast<ReadQrCodes>(
            onDemandSymbol(openOnDemandModule(VELK_ZXING_MODULE), "velk_read_qr_codes"));
        if (!entry)
            qWarning("velk: %s could not be loaded; QR codes cannot be read", VELK_ZXING_MODULE);
        return entry;
    }();
    return read;
}
#endif

} // namespace

QList<DetectedCode> readQrCodes(const uchar* grey, int width, int height, qsizetype bytesPerLine)
{
    QList<DetectedCode> found;
    if (!grey || width <= 0 || height <= 0 || bytesPerLine < width)
        return found;
#if defined(VELK_ZXING_MODULE)
    if (const ReadQrCodes read = zxingModule())
        read(grey, width, height, bytesPerLine, &found);
#else
    found = readQrCodesWithZxing(grey, width, height, bytesPerLine);
#endif
    return found;
}

} // namespace velk
