/*
 * Shows the toolkit's open and save dialogs as coroutines. Each public method packs its options
 * into a DialogRequest and awaits runFileDialog(), which builds the dialog, waits for it to close
 * and returns the chosen paths; a cancelled dialog gives an empty result. The folder of an
 * accepted choice is kept in a static that startFolder() consults for the next dialog that names
 * no directory. That static has no lock, so all of this belongs on the UI thread, as widgets do.
 */
#include "platform/widgets/qt_file_dialogs.h"

#include "core/widgets/await_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace velk {

namespace {

// The folder of the last file chosen, for the run.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

// The public methods fill this by position in a braced list, so reordering the fields means
// changing each of those lists.
struct DialogRequest {
    QString title;
    QList<FileNameFilter> filters;
    QString directory;
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QString suggestedName;
};

// The suffix added to a name typed without one. A suggested "report.pdf" gives "pdf" and
// "a.tar.gz" gives "gz"; a name without a suffix takes the first one found in the filters, and
// with none there nothing is added.
QString defaultSuffixFor(const DialogRequest& request)
{
    const QString suggested = QFileInfo(request.suggestedName).suffix();
    if (!suggested.isEmpty())
        return suggested;
    for (const FileNameFilter& filter : request.filters)
        if (!filter.suffixes.isEmpty())
            return filter.suffixes.first();
    return {};
}

// Shows one dialog and gives the chosen paths; empty when cancelled, or when the context (and so
// the dialog, a child of its window) went away meanwhile.
QCoro::Task<QStringList> runFileDialog(QWidget* context, DialogRequest request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw FileDialogError("File dialogs need a widget application");
    // Both pointers are watched because the window can be destroyed while the dialog is up, taking
    // its child dialog with it.
    QPointer<QWidget> guard(context);
    QPointer<QFileDialog> dialog(new QFileDialog(context ? context->window() : nullptr, request.title));
    dialog->setObjectName(QStringLiteral("platform.fileDialog"));
    // Closing must not delete the dialog, which is still used after the wait; it is deleted
    // explicitly below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(request.mode);
    dialog->setAcceptMode(request.accept);
    dialog->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setDirectory(request.directory.isEmpty() ? QtFileDialogs::startFolder() : request.directory);
    QStringList filters;
    for (const FileNameFilter& filter : request.filters)
        filters << QtFileDialogs::nameFilter(filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (request.accept == QFileDialog::AcceptSave) {
        dialog->setDefaultSuffix(defaultSuffixFor(request));
        // Only a name: a proposed name from outside (a download, a model's file) never picks the folder.
        const QString name = QFileInfo(request.suggestedName).fileName();
        // Only the part after the last slash is left: "a/b/report.txt" selects "report.txt", and
        // "a/b/" selects nothing.
        if (!name.isEmpty())
            dialog->selectFile(name);
    }
    // Taken when the dialog accepts, before anything can delete it.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen](const QStringList& files) { *chosen = files; });
    dialog->open();
    QCoro::Task<int> finished = awaitDialog(dialog);
    const int code = co_await finished;
    // Null when the dialog went away with its window. deleteLater() is used because the coroutine
    // may be resumed from within one of the dialog's own signals.
    if (dialog)
        dialog->deleteLater();
    // The window the picker was over gets the keyboard back at once: a desktop without a window
    // manager leaves no window active, and a dialog opened next would show no focus until clicked.
    if (const QWidget* active = QApplication::activeWindow();
        guard && guard->window()->isVisible() && (!active || !active->isVisible()))
        guard->window()->activateWindow();
    if (code != QDialog::Accepted || !guard)
        co_return QStringList{};
    // Only an accepted choice moves the remembered folder: "/home/a/x.png" stores "/home/a". For
    // several files the first one decides.
    if (!chosen->isEmpty() && !chosen->first().isEmpty())
        lastFolder() = QFileInfo(chosen->first()).absolutePath();
    co_return *chosen;
}

std::optional<QString> firstOf(const QStringList& paths)
{
    if (paths.isEmpty() || paths.first().isEmpty())
        return std::nullopt;
    return paths.first();
}

} // namespace

QString QtFileDialogs::nameFilter(const FileNameFilter& filter)
{
    QStringList patterns;
    for (const QString& suffix : filter.suffixes)
        patterns << QStringLiteral("*.") + suffix;
    // An entry without suffixes matches any file. With suffixes "png" and "jpg" the joined text is
    // "*.png *.jpg", separated by spaces as QFileDialog expects.
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    const QString joined = patterns.join(u' ');
    if (filter.label.isEmpty())
        return joined;
    return filter.label + QStringLiteral(" (") + joined + u')';
}

QString QtFileDialogs::startFolder()
{
    // Checked at each call, since the folder may have been removed or unmounted since. It stays
    // remembered, so it is used again if it comes back.
    if (const QString& last = lastFolder(); !last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void QtFileDialogs::forgetLastFolder()
{
    lastFolder().clear();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* context, OpenFileOptions options)
{
    auto run = runFileDialog(context, {options.title,
                                       options.filters,
                                       options.directory,
                                       QFileDialog::ExistingFile,
                                       QFileDialog::AcceptOpen,
                                       {}});
    const QStringList paths = co_await run;
    co_return firstOf(paths);
}

QCoro::Task<QStringList> QtFileDialogs::openFiles(QWidget* context, OpenFileOptions options)
{
    auto run = runFileDialog(context, {options.title,
                                       options.filters,
                                       options.directory,
                                       QFileDialog::ExistingFiles,
                                       QFileDialog::AcceptOpen,
                                       {}});
    QStringList paths = co_await run;
    // Empty strings are dropped wherever they stand in the list, as firstOf() rejects an empty
    // path for the single-file methods.
    paths.removeAll(QString());
    co_return paths;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QWidget* context, SaveFileOptions options)
{
    // AnyFile lets the user name a file that does not exist yet, which ExistingFile would refuse.
    auto run = runFileDialog(context, {options.title, options.filters, options.directory,
                                       QFileDialog::AnyFile, QFileDialog::AcceptSave, options.suggestedName});
    const QStringList paths = co_await run;
    co_return firstOf(paths);
}

} // namespace velk
