#include "platform/widgets/qr_picture_reading.h"

#include "platform/qr_code_reading.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace velk {

namespace {

// Vector and text formats (SVG, XPM) are left out: a picked picture is a photo or a screenshot,
// and those would only widen what a file can make us parse.
bool isQrPictureFormat(const QByteArray& format)
{
    for (const char* suffix : qrPictureSuffixes) {
        if (format == suffix)
            return true;
    }
    return false;
}

} // namespace

QList<DetectedCode> readQrCodesInPicture(QIODevice* device)
{
    if (!device)
        throw QrImageError("no picture");
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!isQrPictureFormat(format))
        throw QrImageError("not a picture");
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > qrPictureMaxSide || declared.height() > qrPictureMaxSide))
        reader.setScaledSize(
            declared.scaled(qrPictureMaxSide, qrPictureMaxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        throw QrImageError("unreadable picture: " + reader.errorString().toStdString());
    if (picture.width() > qrPictureMaxSide || picture.height() > qrPictureMaxSide)
        picture =
            picture.scaled(qrPictureMaxSide, qrPictureMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QImage grey;
    if (picture.hasAlphaChannel()) {
        // A code drawn on a transparent background would turn all black without a backdrop.
        grey = QImage(picture.size(), QImage::Format_RGB32);
        grey.fill(Qt::white);
        QPainter painter(&grey);
        painter.drawImage(0, 0, picture);
        painter.end();
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
    } else {
        grey = picture.convertToFormat(QImage::Format_Grayscale8);
    }
    if (grey.isNull())
        throw QrImageError("picture too large");
    return readQrCodes(grey.constBits(), grey.width(), grey.height(), grey.bytesPerLine());
}

} // namespace velk
