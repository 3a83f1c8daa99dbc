#pragma once

#include "core/json/json_value.h"

#include <QStringList>

#include <optional>

namespace velk {

inline constexpr const char* kMultiWindowMarker = "multi_window";

// The parsed launch record of a sub-window: who opened it, which page it shows and the token it
// sends back once it is ready.
struct WindowLaunch {
    qint64 windowId = 0;
    qint64 openerWindowId = 0;
    QString type;
    QString businessId;
    QString readyToken;
    JsonValue arguments = JsonValue::object();

    // None for the main window; the launch for the three sub-window arguments. Malformed
    // arguments raise WindowFormatError, a third argument that is not JSON JsonFormatError.
    static std::optional<WindowLaunch> parse(const QStringList& arguments);
};

} // namespace velk
