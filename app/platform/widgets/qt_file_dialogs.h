#pragma once

#include "platform/file_dialogs.h"

namespace velk {

// The toolkit's file dialog, window-modal over the context's window and opened with open(), so
// no nested event loop runs while it is up. Each dialog is named "platform.fileDialog".
class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget* context, OpenFileOptions options) override;
    QCoro::Task<QStringList> openFiles(QWidget* context, OpenFileOptions options) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget* context, SaveFileOptions options) override;

    // The dialog's text for one type entry: "Label (*.a *.b)", "(*)" for any file; an entry
    // without a label shows its patterns alone.
    static QString nameFilter(const FileNameFilter& filter);

    // Where a dialog asked for no folder starts: the folder of the last file chosen in this run
    // while it exists, else the user's documents folder, else the home folder. Never the
    // program's working folder, which is where the toolkit's dialog would start by itself.
    static QString startFolder();
    // Forgets the last folder, for tests.
    static void forgetLastFolder();
};

} // namespace velk
