#pragma once

#include "platform/qr_image_scanner.h"

#include <QtGlobal>

namespace velk {

// Reads the QR codes in an 8-bit grey picture whose rows start `bytesPerLine` apart, in the
// order the reader finds them; other barcode kinds are not looked for. Empty for an empty or
// inconsistent picture. Pure and thread-safe, so scanners call it off the UI thread.
QList<DetectedCode> readQrCodes(const uchar* grey, int width, int height, qsizetype bytesPerLine);

} // namespace velk
