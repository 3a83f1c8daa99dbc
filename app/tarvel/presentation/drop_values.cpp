/*
 * Reads single values out of drop messages without converting between types. The two map readers
 * tell three cases apart: null gives none, the right type gives the value, and another type
 * throws. The number reader never throws and leaves a wrong type to its caller.
 */
#include "tarvel/presentation/drop_values.h"

#include "tarvel/presentation/drop_channel_call.h"

namespace velk::tarvel::drop_values {

std::optional<QString> optionalText(const engine::EncodableValue& map, const QString& key)
{
    const engine::EncodableValue& value = map[key];
    if (value.isNull())
        return std::nullopt;
    // The offending value is cut to 64 characters to keep the message short. One arg() call fills
    // both places, so a "%2" inside the key stays as it is.
    if (!value.is<QString>())
        throw DropTypeError(
            QStringLiteral("\"%1\" must be a text, not %2").arg(key, value.debugString().left(64)));
    return value.as<QString>();
}

std::optional<bool> optionalBool(const engine::EncodableValue& map, const QString& key)
{
    const engine::EncodableValue& value = map[key];
    if (value.isNull())
        return std::nullopt;
    if (!value.is<bool>())
        throw DropTypeError(
            QStringLiteral("\"%1\" must be a boolean, not %2").arg(key, value.debugString().left(64)));
    return value.as<bool>();
}

std::optional<double> number(const engine::EncodableValue& value)
{
    if (value.is<double>())
        return value.as<double>();
    if (value.is<std::int32_t>())
        return double(value.as<std::int32_t>());
    // Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
    if (value.is<std::int64_t>())
        return double(value.as<std::int64_t>());
    return std::nullopt;
}

} // namespace velk::tarvel::drop_values
