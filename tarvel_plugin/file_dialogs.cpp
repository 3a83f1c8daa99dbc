/*
 * Turns the loosely typed arguments of a dialog call into a DialogRequest, shows that request as a
 * QFileDialog and turns the outcome back into the value the caller gets. dialogRequest reads the
 * arguments, QtDialogRunner::run shows the dialog without blocking and hands a DialogOutcome to
 * its callback, and dialogResult shapes that outcome by dialog kind. Filters keep their order all
 * the way through, because the chosen one is reported by its position in the list that
 * fileTypeFilters built.
 */
#include "tarvel_plugin/file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace velk::tarvel {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// A value that is not a string reads as empty text, so callers need one check, isEmpty(), for
// absent, mistyped and empty values alike.
QString nonEmptyText(const EncodableValue& arguments, const QString& key)
{
    const EncodableValue& v = arguments[key];
    return v.is<QString>() ? v.as<QString>() : QString();
}

} // namespace

QList<FileTypeFilter> fileTypeFilters(const EncodableValue& arguments)
{
    QList<FileTypeFilter> filters;
    const EncodableValue& groups = arguments[QStringLiteral("acceptedTypeGroups")];
    if (!groups.is<EncodableList>())
        return filters;
    // A group labelled "Images" with the extensions "png", ".jpg" and "*.gif" becomes the label
    // "Images" with the pattern "*.png;*.jpg;*.gif".
    for (const EncodableValue& group : groups.as<EncodableList>()) {
        if (!group.is<EncodableMap>())
            continue;
        FileTypeFilter filter;
        const QString label = nonEmptyText(group, QStringLiteral("label"));
        filter.label = label.isEmpty() ? QStringLiteral("Files") : label;
        QStringList patterns;
        const EncodableValue& extensions = group[QStringLiteral("extensions")];
        if (extensions.is<EncodableList>()) {
            for (const EncodableValue& item : extensions.as<EncodableList>()) {
                if (!item.is<QString>())
                    continue;
                // Reduce each spelling to the bare extension: "*.png" loses two characters and
                // "..png" loses both dots. "*." ends up empty and is dropped, while a lone "*"
                // passes unchanged and becomes "*.*".
                QString extension = item.as<QString>();
                if (extension.size() >= 2 && extension.startsWith(QLatin1String("*.")))
                    extension = extension.mid(2);
                else
                    while (extension.startsWith(QLatin1Char('.')))
                        extension.remove(0, 1);
                if (!extension.isEmpty())
                    patterns << QStringLiteral("*.") + extension;
            }
        }
        // A group without a usable extension still yields a filter, one that matches everything.
        // Leaving it out would shift the positions of the filters after it.
        filter.pattern = patterns.isEmpty() ? QStringLiteral("*.*") : patterns.join(QLatin1Char(';'));
        filters << filter;
    }
    return filters;
}

QString qtNameFilter(const FileTypeFilter& filter)
{
    QString pattern = filter.pattern;
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    // "*.*" would hide files without an extension on Linux; "*" is what it means there.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    // The two-argument arg() fills both places in one pass, so a label that contains "%2" stays as
    // it is. Two chained calls would put the pattern into the label.
    return QStringLiteral("%1 (%2)").arg(filter.label, pattern);
}

DialogRequest dialogRequest(DialogRequest::Kind kind, const EncodableValue& arguments)
{
    DialogRequest request;
    request.kind = kind;
    request.initialDirectory = nonEmptyText(arguments, QStringLiteral("initialDirectory"));
    request.confirmButtonText = nonEmptyText(arguments, QStringLiteral("confirmButtonText"));
    request.suggestedName = nonEmptyText(arguments, QStringLiteral("suggestedName"));
    // Folder pickers show no file types.
    if (kind != DialogRequest::Kind::OpenDirectory && kind != DialogRequest::Kind::OpenDirectories)
        request.filters = fileTypeFilters(arguments);
    return request;
}

// The shape depends on the kind: a list for the kinds that pick several, a single path or null for
// the other open kinds, and a map for Save. Paths are given with the platform's separators.
EncodableValue dialogResult(DialogRequest::Kind kind, const DialogOutcome& outcome)
{
    const bool several =
        kind == DialogRequest::Kind::OpenFiles || kind == DialogRequest::Kind::OpenDirectories;
    if (several) {
        // A cancelled dialog answers with an empty list here, not null. OpenDirectories also
        // answers with a list although its dialog yields one folder.
        EncodableList paths;
        if (outcome.accepted) {
            for (const QString& path : outcome.paths) {
                if (!path.isEmpty())
                    paths.emplace_back(QDir::toNativeSeparators(path));
            }
        }
        return EncodableValue(std::move(paths));
    }
    if (!outcome.accepted || outcome.paths.isEmpty() || outcome.paths.first().isEmpty())
        return {};
    const QString path = QDir::toNativeSeparators(outcome.paths.first());
    if (kind != DialogRequest::Kind::Save)
        return EncodableValue(path);
    // Stays null when the dialog could not tell which filter was chosen. Positions count from 0,
    // so the second filter is reported as 1.
    EncodableValue index;
    if (outcome.selectedFilter)
        index = EncodableValue(std::int32_t(*outcome.selectedFilter));
    return EncodableMap{{EncodableValue("path"), EncodableValue(path)},
                        {EncodableValue("activeFilterIndex"), index}};
}

void QtDialogRunner::run(const DialogRequest& request, QWidget* owner,
                         std::function<void(DialogOutcome)> done)
{
    auto* dialog = new QFileDialog(owner);
    // No pointer to the dialog is kept after run() returns, so the dialog has to delete itself
    // once it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    switch (request.kind) {
    case DialogRequest::Kind::OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case DialogRequest::Kind::OpenFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case DialogRequest::Kind::OpenDirectory:
    case DialogRequest::Kind::OpenDirectories:
        // Qt has no picker for several folders; that call answers with the one chosen.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case DialogRequest::Kind::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    }
    // A directory that does not exist is ignored, and the dialog opens where Qt would start it
    // anyway.
    if (!request.initialDirectory.isEmpty() && QDir(request.initialDirectory).exists())
        dialog->setDirectory(request.initialDirectory);
    if (!request.confirmButtonText.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.confirmButtonText);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    QStringList nameFilters;
    for (const FileTypeFilter& filter : request.filters)
        nameFilters << qtNameFilter(filter);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);

    // The lambda runs after run() has returned, when the request may be gone, so it captures the
    // name filters and the callback by value.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, nameFilters, done](int result) {
        DialogOutcome outcome;
        outcome.accepted = result == QDialog::Accepted;
        if (outcome.accepted) {
            outcome.paths = dialog->selectedFiles();
            // Find the chosen filter by its text. Without filters, or with a text that is not in
            // the list, indexOf gives -1 and selectedFilter stays empty.
            const qsizetype index = nameFilters.indexOf(dialog->selectedNameFilter());
            if (index >= 0)
                outcome.selectedFilter = int(index);
        }
        done(outcome);
    });
    // open() returns at once; the answer comes later through the finished signal.
    dialog->open();
}

} // namespace velk::tarvel
