/*
 * Turns start arguments into a sub-window's launch, filling it only after the id and the JSON
 * record have passed one combined check.
 */
#include "core/desktop_window_kit/window_launch.h"

#include "core/desktop_window_kit/window_errors.h"

namespace velk {

std::optional<WindowLaunch> WindowLaunch::parse(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first() != QLatin1String(kMultiWindowMarker))
        return std::nullopt;
    // With the marker present, anything but marker, id and record is malformed rather than a main
    // window.
    if (arguments.size() != 3)
        throw WindowFormatError(QStringLiteral("Invalid desktop window entrypoint"));

    bool idRead = false;
    const qint64 windowId = arguments.at(1).toLongLong(&idRead, 10);
    // Runs before the id is judged, so a third argument that is not JSON raises JsonFormatError
    // even when the id is bad too.
    const JsonValue record = JsonValue::parseOrThrow(arguments.at(2));

    const auto opener = record[u"openerWindowId"].asInteger();
    const auto type = record[u"type"].asString();
    const auto businessId = record[u"businessId"].asString();
    const auto readyToken = record[u"readyToken"].asString();
    const JsonValue& launchArguments = record[u"arguments"];
    // Id 0 is the main window, so a sub-window's own id must be positive, while the opener may be
    // 0.
    const bool valid = idRead && windowId > 0 && record.isObject() && opener && type && businessId &&
                       readyToken && launchArguments.isObject();
    if (!valid)
        throw WindowFormatError(QStringLiteral("Invalid desktop window launch"));

    WindowLaunch launch;
    launch.windowId = windowId;
    launch.openerWindowId = *opener;
    launch.type = *type;
    launch.businessId = *businessId;
    launch.readyToken = *readyToken;
    launch.arguments = launchArguments;
    return launch;
}

} // namespace velk
