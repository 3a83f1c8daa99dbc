#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

namespace velk {

// One code found in an image.
struct DetectedCode {
    enum class Format { qr, other };
    Format format = Format::other;
    QString text;
    bool operator==(const DetectedCode&) const = default;
};

// The file could not be read as an image (missing, unreadable, not a picture we decode, too
// large); raised by QrImageScanner. Finding no code is not an error.
class QrImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Looks for QR codes in a picture file.
class QrImageScanner {
public:
    virtual ~QrImageScanner() = default;

    // The QR codes found in the image at the path, in reading order; empty when it holds none.
    // Decoding runs off the UI thread. Throws QrImageError when the file is no readable image.
    virtual QCoro::Task<QList<DetectedCode>> scanFile(QString path) = 0;
};

} // namespace velk
