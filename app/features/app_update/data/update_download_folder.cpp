#include "features/app_update/data/update_download_folder.h"

#include "core/time/clock.h"
#include "features/app_update/domain/update_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace velk {

namespace {

constexpr QFileDevice::Permissions kUpdateFolderOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                            QFileDevice::WriteUser | QFileDevice::ExeUser;

// A root that is a link could lead pruning, or a download, into a folder someone else chose.
bool updateFolderIsLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

} // namespace

void pruneUpdateDownloads(const QString& root, const Clock& clock)
{
    const QFileInfo rootInfo(root);
    if (updateFolderIsLink(rootInfo))
        throw UpdateStateError("Update folder cannot be used");
    if (!rootInfo.exists())
        return;
    QDir dir(root);
    if (!dir.isReadable())
        throw UpdateStateError("Update folder cannot be listed");
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const qint64 now = clock.now().toMicrosecondsSinceEpoch();
    for (const QFileInfo& entry : entries) {
        // A link planted with the prefix must not lead the pruning into someone else's folder.
        if (updateFolderIsLink(entry) || !entry.isDir() ||
            !entry.fileName().startsWith(QLatin1String(kUpdateDownloadPrefix)))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid())
            throw UpdateStateError("Update folder cannot be read");
        const qint64 age = now - modified.toMSecsSinceEpoch() * 1000;
        if (age > kUpdateDownloadMaxAgeMicroseconds)
            deleteUpdateDirectory(entry.absoluteFilePath());
    }
}

QString makeUpdateDownloadFolder(const QString& root)
{
    const QFileInfo rootInfo(root);
    if (updateFolderIsLink(rootInfo))
        throw UpdateStateError("Update folder cannot be used");
    if (!rootInfo.exists()) {
        if (!QDir().mkpath(root))
            throw UpdateStateError("Update folder cannot be created");
        QFile::setPermissions(root, kUpdateFolderOwnerOnly);
    }
    // mkdtemp semantics: a fresh name that nobody could have made beforehand, mode 0700.
    QTemporaryDir folder(
        QDir(root).filePath(QLatin1String(kUpdateDownloadPrefix) + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        throw UpdateStateError("Update folder cannot be created");
    folder.setAutoRemove(false);
    return folder.path();
}

void deleteUpdateDirectory(const QString& folder)
{
    const QFileInfo info(folder);
    if (updateFolderIsLink(info)) {
        QFile::remove(folder);
        return;
    }
    if (!info.isDir())
        return;
    // removeRecursively removes links inside as links and never descends through them.
    QDir(folder).removeRecursively();
}

} // namespace velk
