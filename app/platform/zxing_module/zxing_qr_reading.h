#pragma once

#include "platform/qr_image_scanner.h"

#include <QList>
#include <QtGlobal>

namespace velk {

// What readQrCodes does, with ZXing. On Linux this folder is a module of its own that
// readQrCodes loads on first use: ZXing's load is over a millisecond of every start otherwise.
QList<DetectedCode> readQrCodesWithZxing(const uchar* grey, int width, int height, qsizetype bytesPerLine);

} // namespace velk

// The module's entry: the codes found are appended to `found`.
extern "C" Q_DECL_EXPORT void velk_read_qr_codes(const uchar* grey, int width, int height,
                                                 qsizetype bytesPerLine, QList<velk::DetectedCode>* found);
