#pragma once

#include "platform/qr_image_scanner.h"

namespace velk {

// Reads picture files with the toolkit's image decoders and ZXing-cpp on a worker thread.
class ZxingQrImageScanner : public QrImageScanner {
public:
    QCoro::Task<QList<DetectedCode>> scanFile(QString path) override;
};

} // namespace velk
