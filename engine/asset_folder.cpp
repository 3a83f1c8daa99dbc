/*
 * Combines the current engine's project with one process-wide override string, which both
 * functions touch only under the same mutex.
 */
#include "engine/asset_folder.h"

#include "engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace velk::engine {

namespace {

QMutex assetFolderMutex;

QString& chosenAssetFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString assetFolder()
{
    if (const Engine* engine = Engine::current())
        return engine->project().assetsPath;
    {
        const QMutexLocker lock(&assetFolderMutex);
        // An empty override counts as unset, so storing an empty path restores the default.
        if (!chosenAssetFolder().isEmpty())
            return chosenAssetFolder();
    }
    // Without an application object the result is relative to the working directory.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return QDir(program).filePath(QStringLiteral("data/") + QString::fromLatin1(kAssetFolderName));
}

void setAssetFolder(const QString& path)
{
    const QMutexLocker lock(&assetFolderMutex);
    chosenAssetFolder() = path;
}

} // namespace velk::engine
