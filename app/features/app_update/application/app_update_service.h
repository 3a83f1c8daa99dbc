#pragma once

#include "features/app_update/data/update_feed.h"
#include "features/app_update/data/windows_update.h"
#include "features/app_update/domain/update_types.h"
#include "platform/update_platform.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace velk {

class Clock;
class UrlLauncher;

// What the update screen talks to: which installation this is, where downloads go, how a package
// is installed for its channel, and opening the download page. Owns its feed and Windows layer;
// one is made by each update screen and lives as long as it.
class AppUpdateService {
public:
    struct Options {
        UpdateFeed::Options feed;
        std::shared_ptr<UpdatePlatform> platform;
        // Not owned; must outlive the service.
        UrlLauncher* launcher = nullptr;
        const Clock* clock = nullptr;
        // The installed package's version and build; the build's own by default.
        QString version;
        QString build;
        // Where downloads go: the folder whose "velk-inno-updates" holds installer downloads and
        // which holds other downloads directly. Default: the user's own temporary folder on Windows,
        // elsewhere a folder under the user's cache that only they can enter.
        QString downloadBase;
        QUrl downloadPage;
    };

    // The build's own settings: the system's platform, clock and URL launcher given.
    static Options defaults(UrlLauncher* launcher);

    explicit AppUpdateService(Options options);

    const UpdateFeed& feed() const { return m_feed; }
    const WindowsUpdate& windows() const { return m_windows; }

    // The running installation: what the Windows layer detects, else `unavailable` with the
    // version and build. Throws what detection throws.
    QCoro::Task<UpdateTarget> installed() const;
    // The folder downloads of the channel are made in, after old download folders in it were pruned.
    QString downloadRoot(UpdateChannel channel) const;
    // Hands a downloaded package to the channel's installer; throws UpdateStateError("Missing
    // package installer") for channels without one.
    QCoro::Task<> installPackage(UpdateChannel channel, QString file, UpdatePackage package) const;
    // Opens the download page; throws UpdateStateError("Update page could not be opened") when the
    // launcher could not.
    QCoro::Task<> openDownloadPage() const;

private:
    Options m_options;
    UpdateFeed m_feed;
    WindowsUpdate m_windows;
};

} // namespace velk
