#pragma once

#include "platform/file_dialogs.h"
#include "platform/image_file_picker.h"

#include <memory>

namespace velk {

// Picks one picture through the file dialogs, limited to the picture kinds the QR image scanner
// reads, starting in the pictures folder.
class QtImageFilePicker : public ImageFilePicker {
public:
    // Without dialogs, the toolkit's own (QtFileDialogs).
    explicit QtImageFilePicker(std::shared_ptr<FileDialogs> dialogs = nullptr);

    QCoro::Task<std::optional<PickedFile>> pickImage(QWidget* context, QString title) override;

private:
    std::shared_ptr<FileDialogs> m_dialogs;
};

} // namespace velk
