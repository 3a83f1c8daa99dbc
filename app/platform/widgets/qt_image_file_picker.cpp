#include "platform/widgets/qt_image_file_picker.h"

#include "core/widgets/await_dialog.h"
#include "platform/widgets/qr_picture_reading.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace velk {

QCoro::Task<std::optional<PickedFile>> QtImageFilePicker::pickImage(QWidget* context, QString title)
{
    QPointer<QWidget> guard(context);
    QStringList patterns;
    for (const char* suffix : qrPictureSuffixes)
        patterns << QStringLiteral("*.") + QLatin1String(suffix);
    // Parented to the window, so closing it also ends the pick.
    QPointer<QFileDialog> dialog(new QFileDialog(context ? context->window() : nullptr, title,
                                                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                 patterns.join(u' ')));
    dialog->setObjectName(QStringLiteral("platform.imagePicker"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { *chosen = file; });
    dialog->open();
    QCoro::Task<int> finished = awaitDialog(dialog);
    const int code = co_await finished;
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted || !*chosen || !guard)
        co_return std::nullopt;
    co_return PickedFile{**chosen};
}

} // namespace velk
