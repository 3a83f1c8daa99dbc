/*
 * Maps update channels to fixed text: a name for each channel, and the feed's entry key for those
 * that have one.
 */
#include "features/app_update/domain/update_types.h"

namespace velk {

// The names are not feed keys: androidDirect is "androidDirect" here but "android" in feedKey().
QString updateChannelName(UpdateChannel channel)
{
    switch (channel) {
    case UpdateChannel::androidDirect:
        return QStringLiteral("androidDirect");
    case UpdateChannel::androidPlay:
        return QStringLiteral("androidPlay");
    case UpdateChannel::iosStore:
        return QStringLiteral("iosStore");
    case UpdateChannel::macStore:
        return QStringLiteral("macStore");
    case UpdateChannel::macDirect:
        return QStringLiteral("macDirect");
    case UpdateChannel::windows:
        return QStringLiteral("windows");
    case UpdateChannel::windowsInno:
        return QStringLiteral("windowsInno");
    case UpdateChannel::unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

std::optional<QString> UpdateTarget::feedKey() const
{
    switch (channel) {
    case UpdateChannel::androidDirect:
        return QStringLiteral("android");
    case UpdateChannel::iosStore:
        return QStringLiteral("ios");
    case UpdateChannel::macStore:
        return QStringLiteral("macos");
    case UpdateChannel::windows:
        // "x64" gives "windows-x64". Without an architecture the key is "windows-", not none, so
        // the lookup in the feed decides.
        return QStringLiteral("windows-") + architecture.value_or(QString());
    case UpdateChannel::windowsInno:
        // The architecture is fixed in the key and not read from the target;
        // WindowsUpdate::installed() makes such a target for x64 only and leaves the field empty.
        return QStringLiteral("windows-inno-x64");
    case UpdateChannel::androidPlay:
    case UpdateChannel::macDirect:
    case UpdateChannel::unavailable:
        break;
    }
    return std::nullopt;
}

} // namespace velk
