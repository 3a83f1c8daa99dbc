#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

class QWidget;

namespace velk {

// The picker could not be shown or failed while open.
class FilePickError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One picked file. Some platforms hand over content without a file, so the path may be empty.
struct PickedFile {
    QString path;
};

// Lets the user choose one picture file.
class ImageFilePicker {
public:
    virtual ~ImageFilePicker() = default;

    // Opens the picker, titled `title`, over the context's window and completes when the user
    // has chosen a file (none when cancelled or when the context went away meanwhile). Throws
    // FilePickError when the picker cannot be used.
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(QWidget* context, QString title) = 0;
};

} // namespace velk
