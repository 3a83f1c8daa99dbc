// Reading a picked picture for QR codes: the bytes through the toolkit's image decoders into
// ZXing-cpp, and the same bytes taken as grey pixels straight into ZXing-cpp. Only QrImageError
// may be thrown, and only QR codes come back.

#include "platform/qr_code_reading.h"
#include "platform/widgets/qr_picture_reading.h"

#include "fuzz/fuzz_support.h"

#include <QBuffer>

using namespace velk;
using velk::fuzz::check;

namespace {

void checkCodes(const QList<DetectedCode>& codes)
{
    for (const DetectedCode& code : codes)
        check(code.format == DetectedCode::Format::qr, "a code of another kind came back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = fuzz::bytesOf(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        checkCodes(readQrCodesInPicture(&buffer));
    } catch (const QrImageError&) {
    }

    // Grey pixels: the first byte picks the width, the rest are the rows.
    if (size >= 2) {
        const int width = data[0] + 1;
        const int height = int((size - 1) / size_t(width));
        checkCodes(readQrCodes(data + 1, width, height, width));
    }
    return 0;
}
