/*
 * Finds QR codes in an 8-bit greyscale buffer with ZXing and returns their texts, through a C++
 * function and a C-linkage entry wrapping it.
 */
#include "platform/zxing_module/zxing_qr_reading.h"

#include <ZXing/ReadBarcode.h>

#include <string>

namespace velk {

QList<DetectedCode> readQrCodesWithZxing(const uchar* grey, int width, int height, qsizetype bytesPerLine)
{
    QList<DetectedCode> found;
    // The view borrows the pixels, so grey must stay valid until ReadBarcodes returns. Rows start
    // bytesPerLine apart, not width: at width 5 and stride 8, row 1 begins at byte 8.
    const ZXing::ImageView view(grey, width, height, ZXing::ImageFormat::Lum, int(bytesPerLine));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
    for (const ZXing::Result& result : results) {
        if (!result.isValid())
            continue;
        // ZXing-cpp 1.4's own text; its UTF-8 switch changes the library's interface, so it stays off.
        const std::wstring text = result.text();
        found.append(DetectedCode{result.format() == ZXing::BarcodeFormat::QRCode
                                      ? DetectedCode::Format::qr
                                      : DetectedCode::Format::other,
                                  QString::fromStdWString(text)});
    }
    return found;
}

} // namespace velk

void velk_read_qr_codes(const uchar* grey, int width, int height, qsizetype bytesPerLine,
                        QList<velk::DetectedCode>* found)
{
    // A null list skips the scan altogether; entries already in the list are kept.
    if (found)
        found->append(velk::readQrCodesWithZxing(grey, width, height, bytesPerLine));
}
