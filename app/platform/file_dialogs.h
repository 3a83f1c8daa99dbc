#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QWidget;

namespace velk {

// The dialog could not be shown or failed while open. Cancelling is not a failure.
class FileDialogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of a dialog's type list, such as {"JSON files", {"json"}}. Suffixes have no dot;
// an empty list means any file.
struct FileNameFilter {
    QString label;
    QStringList suffixes;
};

struct OpenFileOptions {
    QString title;
    QList<FileNameFilter> filters;
    // Where the dialog starts; empty means the folder of the last file chosen, else the documents folder.
    QString directory;
};

struct SaveFileOptions {
    QString title;
    // Proposed file name, without a folder.
    QString suggestedName;
    QList<FileNameFilter> filters;
    QString directory;
};

// Lets the user choose files to read or a place to write one. Every call is window-modal over the
// context's window and completes when the dialog closes: none (or an empty list) when the user
// cancelled or the context went away meanwhile. Throws FileDialogError when no dialog can be used.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    virtual QCoro::Task<std::optional<QString>> openFile(QWidget* context, OpenFileOptions options) = 0;
    virtual QCoro::Task<QStringList> openFiles(QWidget* context, OpenFileOptions options) = 0;
    // The chosen path to write, never an existing file the user did not agree to replace.
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget* context, SaveFileOptions options) = 0;
};

} // namespace velk
