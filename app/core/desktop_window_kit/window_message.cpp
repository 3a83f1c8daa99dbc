/*
 * Converts window messages to and from JSON maps, refusing malformed ones on reading.
 */
#include "core/desktop_window_kit/window_message.h"

namespace velk {

std::optional<WindowMessage> WindowMessage::fromJson(const JsonValue& value)
{
    const auto type = value[u"type"].asString();
    const JsonValue& payload = value[u"payload"];
    if (!value.isObject() || !type || !payload.isObject())
        return std::nullopt;
    return WindowMessage{*type, payload};
}

JsonValue WindowMessage::toJson() const
{
    // A payload that is not a map goes out as an empty one, since fromJson would refuse the
    // message otherwise.
    return JsonValue::object(
        {{QStringLiteral("type"), type},
         {QStringLiteral("payload"), payload.isObject() ? payload : JsonValue::object()}});
}

} // namespace velk
