#pragma once

#include "platform/image_file_picker.h"

namespace velk {

// The toolkit's file dialog, window-modal and opened with open(), limited to the picture kinds
// the QR image scanner reads, starting in the pictures folder.
class QtImageFilePicker : public ImageFilePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickImage(QWidget* context, QString title) override;
};

} // namespace velk
