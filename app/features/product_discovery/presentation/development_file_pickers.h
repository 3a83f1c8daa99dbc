#pragma once

#include "features/product_discovery/domain/development/development_report.h"
#include "features/product_discovery/domain/development/development_task.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace velk {

class FileDialogs;

// Lets the user pick one .json file and reads it as a development task or report. None when the
// dialog is cancelled or the context has gone meanwhile. Throws whatever reading and decoding
// raise (DevelopmentFormatError, with "Development report is too large" for a file over 32768
// bytes of either kind; JsonFormatError; DevelopmentFileError) and FileDialogError; callers show
// their own message.
QCoro::Task<std::optional<DevelopmentTask>> pickDevelopmentTask(QWidget* context, FileDialogs& dialogs);
QCoro::Task<std::optional<DevelopmentReport>> pickDevelopmentReport(QWidget* context, FileDialogs& dialogs);

// Asks where to save the task's file (proposing its file name) and writes it there; tells the
// outcome in the message bar while the context is still shown: saved, or could not save. A
// cancelled dialog says nothing. Never throws.
QCoro::Task<> saveDevelopmentTask(QWidget* context, FileDialogs& dialogs, DevelopmentTask task);

} // namespace velk
