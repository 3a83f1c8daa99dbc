#pragma once

#include "core/json/json_value.h"

#include <optional>

namespace velk {

// A typed message between windows; on the host channel a map with "type" and "payload".
struct WindowMessage {
    QString type;
    JsonValue payload = JsonValue::object();

    // None unless the value is a map with a string "type" and a map "payload".
    static std::optional<WindowMessage> fromJson(const JsonValue& value);
    JsonValue toJson() const;
};

} // namespace velk
