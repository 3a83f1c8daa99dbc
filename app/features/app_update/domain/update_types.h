#pragma once

#include <QString>

#include <optional>

namespace velk {

// How the running copy was installed, and so how it is updated. On Windows only `windows`,
// `windowsInno` and `unavailable` occur; the others exist for the shared feed format.
enum class UpdateChannel {
    androidDirect,
    androidPlay,
    iosStore,
    macStore,
    macDirect,
    windows,
    windowsInno,
    unavailable
};

QString updateChannelName(UpdateChannel channel);

// The running installation.
struct UpdateTarget {
    UpdateChannel channel = UpdateChannel::unavailable;
    // The application's version ("1.0.1").
    QString version;
    // The build number, or for `windows` the installed package's four-part version.
    QString build;
    // Only for `windows` ("x64").
    std::optional<QString> architecture;

    // The feed's key of this installation's entry; none for channels the feed does not serve.
    std::optional<QString> feedKey() const;

    bool operator==(const UpdateTarget&) const = default;
};

// One downloadable file of a release.
struct UpdatePackage {
    // Relative to the feed's address, exactly as the feed wrote it.
    QString path;
    // "update." and the channel's extension: the local file name.
    QString fileName;
    // 64 lower-case hexadecimal digits.
    QString sha256;
    qint64 size = 0;
    // The release's build as the feed wrote it.
    QString build;

    bool operator==(const UpdatePackage&) const = default;
};

// A newer release found in the feed.
struct AppRelease {
    QString version;
    std::optional<UpdatePackage> package;
    // Store channels only.
    std::optional<QString> storeId;

    bool operator==(const AppRelease&) const = default;
};

} // namespace velk
