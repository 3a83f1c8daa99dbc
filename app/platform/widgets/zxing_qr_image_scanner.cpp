#include "platform/widgets/zxing_qr_image_scanner.h"

#include "platform/widgets/qr_picture_reading.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <optional>

namespace velk {

namespace detail {
// What the worker hands back. Named rather than file-local: it lives in a coroutine frame.
struct QrPictureScan {
    QList<DetectedCode> codes;
    std::optional<QString> error;
};
} // namespace detail

QCoro::Task<QList<DetectedCode>> ZxingQrImageScanner::scanFile(QString path)
{
    QFuture<detail::QrPictureScan> job = QtConcurrent::run([path]() -> detail::QrPictureScan {
        // Only plain files: a pipe or a device could keep the worker reading for ever.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return {{}, QStringLiteral("not a file")};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {{}, file.errorString()};
        try {
            return {readQrCodesInPicture(&file), std::nullopt};
        } catch (const QrImageError& error) {
            return {{}, QString::fromStdString(error.what())};
        }
    });
    detail::QrPictureScan scan = co_await job;
    if (scan.error)
        throw QrImageError(scan.error->toStdString());
    co_return std::move(scan.codes);
}

} // namespace velk
