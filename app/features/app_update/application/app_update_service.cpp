/*
 * Ties the updater's parts together for the screen: it finds out which installation is running,
 * picks the download folder and passes a package to the installer of its channel. Settings arrive
 * once, in Options, and both the feed and the Windows layer are built from them. The channel
 * reported by installed() is what decides the later steps, since downloadRoot() and
 * installPackage() both branch on it.
 */
#include "features/app_update/application/app_update_service.h"

#include "app_update_build_settings.h"
#include "app_version.h"
#include "core/time/clock.h"
#include "features/app_update/data/update_download_folder.h"
#include "features/app_update/domain/update_errors.h"
#include "platform/url_launcher.h"

#include <QDir>
#include <QStandardPaths>

namespace velk {

namespace {

QString appUpdateServiceDefaultBase()
{
#ifdef Q_OS_WIN
    // The user's own temporary folder.
    return QDir::tempPath();
#else
    // The system temporary folder is shared here: another user could plant names in it. The cache
    // location is the user's own, and the folder is made owner-only.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("updates"));
#endif
}

// Folds both ways of failing, a false result and a UrlLaunchError, into one UpdateStateError;
// other exceptions pass through. The launcher is a bare pointer and must live until the task has
// started and finished opening.
QCoro::Task<> appUpdateServiceOpen(UrlLauncher* launcher, QUrl address)
{
    bool opened = false;
    try {
        QCoro::Task<bool> opening = launcher->open(address);
        opened = co_await std::move(opening);
    } catch (const UrlLaunchError&) {
        opened = false;
    }
    if (!opened)
        throw UpdateStateError("Update page could not be opened");
}

} // namespace

AppUpdateService::Options AppUpdateService::defaults(UrlLauncher* launcher)
{
    // Options holds only a pointer to the clock, so the clock is static and outlives every service
    // made from these settings.
    static const SystemClock clock;
    Options options;
    options.platform = std::make_shared<QtUpdatePlatform>();
    options.launcher = launcher;
    options.clock = &clock;
    options.version = QString::fromUtf8(engine::kPackageVersion);
    options.build = QString::fromUtf8(engine::kPackageBuild);
    options.downloadBase = appUpdateServiceDefaultBase();
    // Strict parsing turns a malformed address into an invalid QUrl instead of quietly correcting
    // it.
    options.downloadPage =
        QUrl(QString::fromUtf8(app_update_build_settings::kDownloadPageUrl), QUrl::StrictMode);
    return options;
}

// The other two members are built from m_options, not from the moved-from parameter. This needs
// m_options to stay declared first in the class.
AppUpdateService::AppUpdateService(Options options)
    : m_options(std::move(options)), m_feed(m_options.feed), m_windows(m_options.platform)
{
}

QCoro::Task<UpdateTarget> AppUpdateService::installed() const
{
    // Local copies, so that the fallback below needs nothing of this object after the wait.
    const QString version = m_options.version;
    const QString build = m_options.build;
    std::optional<UpdateTarget> target;
    if (m_options.platform->detectsInstallations()) {
        QCoro::Task<std::optional<UpdateTarget>> detection =
            m_windows.installed(QStringLiteral("x64"), build, version);
        target = co_await std::move(detection);
    }
    if (target)
        co_return *target;
    co_return UpdateTarget{UpdateChannel::unavailable, version, build, std::nullopt};
}

QString AppUpdateService::downloadRoot(UpdateChannel channel) const
{
    // Only windowsInno gets a subfolder and a pruning; other channels get the base folder as it
    // is. A pruning that throws also stops the caller from getting a root.
    if (channel != UpdateChannel::windowsInno)
        return m_options.downloadBase;
    const QString root = QDir(m_options.downloadBase).filePath(QStringLiteral("velk-inno-updates"));
    pruneUpdateDownloads(root, *m_options.clock);
    return root;
}

QCoro::Task<> AppUpdateService::installPackage(UpdateChannel channel, QString file,
                                               UpdatePackage package) const
{
    // Each call starts at once; nothing of this object is used once it waits.
    if (channel != UpdateChannel::windows && channel != UpdateChannel::windowsInno)
        throw UpdateStateError("Missing package installer");
    // The MSIX installer needs only the build from the package, while the Inno one takes the whole
    // description.
    QCoro::Task<> installing = channel == UpdateChannel::windows ? m_windows.install(file, package.build)
                                                                 : m_windows.installInno(file, package);
    co_await std::move(installing);
}

QCoro::Task<> AppUpdateService::openDownloadPage() const
{
    // Not a coroutine itself: the address is copied into the task, which then no longer depends on
    // this object.
    return appUpdateServiceOpen(m_options.launcher, m_options.downloadPage);
}

} // namespace velk
