#pragma once

#include "engine/encodable_value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace velk::tarvel {

// Error codes and texts of dialog calls. Qt's file dialog can neither fail to be created nor to be
// shown, so these are never sent here; they stay for callers that match on them.
inline constexpr const char* kDialogCreateFailed = "dialog_create_failed";
inline constexpr const char* kDialogShowFailed = "dialog_show_failed";
inline constexpr const char* kOpenDialogCreateFailedMessage = "Failed to create IFileOpenDialog instance.";
inline constexpr const char* kSaveDialogCreateFailedMessage = "Failed to create IFileSaveDialog instance.";
inline constexpr const char* kOpenDialogShowFailedMessage = "Failed to show IFileOpenDialog.";
inline constexpr const char* kSaveDialogShowFailedMessage = "Failed to show IFileSaveDialog.";

// One file-type filter: a label and its patterns joined by ";" ("*.png;*.jpg").
struct FileTypeFilter {
    QString label;
    QString pattern;
    friend bool operator==(const FileTypeFilter&, const FileTypeFilter&) = default;
};

// The filters of a dialog call's "acceptedTypeGroups"; empty when absent, not a list or empty.
QList<FileTypeFilter> fileTypeFilters(const engine::EncodableValue& arguments);

// A filter in the form Qt's file dialog reads: "Images (*.png *.jpg)".
QString qtNameFilter(const FileTypeFilter& filter);

struct DialogRequest {
    enum class Kind { OpenFile, OpenFiles, OpenDirectory, OpenDirectories, Save };
    Kind kind = Kind::OpenFile;
    QString initialDirectory;
    QString confirmButtonText;
    QString suggestedName;
    QList<FileTypeFilter> filters;
};

struct DialogOutcome {
    bool accepted = false;
    QStringList paths;
    // Position of the chosen filter, when the dialog can tell.
    std::optional<int> selectedFilter;
};

// Shows file dialogs. The real one uses QFileDialog; tests answer with their own.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual void run(const DialogRequest& request, QWidget* owner,
                     std::function<void(DialogOutcome)> done) = 0;
};

class QtDialogRunner : public DialogRunner {
public:
    void run(const DialogRequest& request, QWidget* owner, std::function<void(DialogOutcome)> done) override;
};

// Reads the dialog options of a call; arguments that are not a map count as an empty map and
// values of the wrong type as absent.
DialogRequest dialogRequest(DialogRequest::Kind kind, const engine::EncodableValue& arguments);

// The value a dialog call answers with.
engine::EncodableValue dialogResult(DialogRequest::Kind kind, const DialogOutcome& outcome);

} // namespace velk::tarvel
