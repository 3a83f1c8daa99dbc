/*
 * Turns the QR picture suffixes into a single open-file request and hands back the chosen path,
 * nothing, or a FilePickError.
 */
#include "platform/widgets/qt_image_file_picker.h"

#include "platform/widgets/qr_picture_reading.h"
#include "platform/widgets/qt_file_dialogs.h"

#include <QStandardPaths>

namespace velk {

// m_dialogs is non-null from here on; pickImage dereferences it without a check.
QtImageFilePicker::QtImageFilePicker(std::shared_ptr<FileDialogs> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<QtFileDialogs>())
{
}

QCoro::Task<std::optional<PickedFile>> QtImageFilePicker::pickImage(QWidget* context, QString title)
{
    FileNameFilter pictures;
    for (const char* suffix : qrPictureSuffixes)
        pictures.suffixes << QLatin1String(suffix);
    OpenFileOptions options{
        std::move(title), {pictures}, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)};
    // Kept alive for the whole pick, even if the picker is replaced meanwhile.
    std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    std::optional<QString> chosen;
    try {
        auto open = dialogs->openFile(context, std::move(options));
        chosen = co_await open;
    } catch (const FileDialogError& e) {
        // Dialog failures reach the caller as the picker's own error type, while an empty choice
        // is no error and gives nullopt below.
        throw FilePickError(e.what());
    }
    if (!chosen)
        co_return std::nullopt;
    co_return PickedFile{*chosen};
}

} // namespace velk
