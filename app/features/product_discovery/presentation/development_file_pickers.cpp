/*
 * These coroutines carry a widget's request through a file dialog to the task and report files.
 * Both pick functions share one open step, which yields a path or nothing, and then hand the path
 * to the matching reader. Errors from picking and reading pass to the caller, while the save
 * function catches its own and turns them into a message.
 */
#include "features/product_discovery/presentation/development_file_pickers.h"

#include "core/app_services/transient_message_bar.h"
#include "core/localization/localization.h"
#include "features/product_discovery/data/development_file_access.h"
#include "platform/file_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace velk {

namespace {

OpenFileOptions developmentFileOpenOptions()
{
    OpenFileOptions options;
    options.filters = {FileNameFilter{QStringLiteral("JSON"), {QStringLiteral("json")}}};
    return options;
}

// The chosen path, or none when cancelled or when the context went away meanwhile.
QCoro::Task<std::optional<QString>> pickDevelopmentFile(QWidget* context, FileDialogs& dialogs)
{
    // The widget may be deleted while the dialog is awaited. The guard then turns null, and the
    // path is dropped although the user chose one.
    QPointer<QWidget> guard(context);
    auto opening = dialogs.openFile(context, developmentFileOpenOptions());
    std::optional<QString> path = co_await opening;
    if (!guard)
        co_return std::nullopt;
    co_return path;
}

} // namespace

QCoro::Task<std::optional<DevelopmentTask>> pickDevelopmentTask(QWidget* context, FileDialogs& dialogs)
{
    auto picking = pickDevelopmentFile(context, dialogs);
    const std::optional<QString> path = co_await picking;
    if (!path)
        co_return std::nullopt;
    auto reading = readDevelopmentTaskFile(*path);
    co_return co_await reading;
}

QCoro::Task<std::optional<DevelopmentReport>> pickDevelopmentReport(QWidget* context, FileDialogs& dialogs)
{
    auto picking = pickDevelopmentFile(context, dialogs);
    const std::optional<QString> path = co_await picking;
    if (!path)
        co_return std::nullopt;
    auto reading = readDevelopmentReportFile(*path);
    co_return co_await reading;
}

QCoro::Task<> saveDevelopmentTask(QWidget* context, FileDialogs& dialogs, DevelopmentTask task)
{
    QPointer<QWidget> guard(context);
    SaveFileOptions options;
    options.suggestedName = task.fileName();
    // The same filter as for opening, so a saved task is listed when it is picked again.
    options.filters = developmentFileOpenOptions().filters;
    bool saved = false;
    // The dialog is inside the try too, so its errors end in the same failure message as a failed
    // write.
    try {
        auto choosing = dialogs.saveFile(context, options);
        const std::optional<QString> path = co_await choosing;
        if (!path)
            co_return;
        auto writing = writeDevelopmentTaskFile(*path, task);
        co_await writing;
        saved = true;
    } catch (const std::exception&) {
        saved = false;
    }
    // A file already written stays written if the widget has gone; only the message is dropped.
    if (guard)
        TransientMessageBar::show(guard,
                                  saved ? l10n().discoveryTaskFileSaved() : l10n().personalSaveFailed());
}

} // namespace velk
