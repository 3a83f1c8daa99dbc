#pragma once

#include "core/json/json_value.h"

namespace velk {

enum class WindowOpenPolicy {
    alwaysNew,  // every request opens a new window
    reuseByKey, // a live window with the same type and business id comes to the front instead
};

// A window to open: its page type, title, what it shows, its size and policy, and the page's
// own arguments.
struct WindowConfig {
    QString type;
    QString title;
    QString businessId;
    double width = 0;
    double height = 0;
    WindowOpenPolicy policy = WindowOpenPolicy::reuseByKey;
    JsonValue arguments = JsonValue::object();

    // Raises WindowTypeError for a missing key or a value of the wrong JSON type.
    static WindowConfig fromJson(const JsonValue& map);
    // The keys in the order type, title, businessId, width, height, alwaysNew, arguments.
    JsonValue toJson() const;
};

} // namespace velk
