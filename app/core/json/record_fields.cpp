/*
 * Reads typed fields out of a parsed JSON object and turns optional values back into JSON. The
 * readers look the key up and sort the result into missing, wrongly typed or usable; a wrong type
 * ends in a RecordFormatError that names the key. The writers mirror the optional readers, so an
 * empty optional becomes JSON null and reads back as empty.
 */
#include "core/json/record_fields.h"

#include "core/json/record_format_error.h"

#include <cmath>

namespace velk::record {

namespace {

[[noreturn]] void wrongType(QStringView key, const char* expected)
{
    throw RecordFormatError("\"" + key.toString().toStdString() + "\" is not " + expected);
}

} // namespace

std::optional<QString> optionalText(const JsonValue& object, QStringView key)
{
    const JsonValue* value = object.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isString())
        wrongType(key, "text");
    return value->asString();
}

std::optional<double> optionalNumber(const JsonValue& object, QStringView key)
{
    const JsonValue* value = object.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isNumber())
        wrongType(key, "a number");
    // The isNumber check has to come first, because the result is dereferenced without a test of
    // its own.
    const double number = *value->asDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

double requiredNumber(const JsonValue& object, QStringView key)
{
    const JsonValue* value = object.find(key);
    // Absent and null end here too, where optionalNumber would return none.
    if (!value || !value->isNumber())
        wrongType(key, "a number");
    return *value->asDouble();
}

JsonValue textOrNull(const std::optional<QString>& text)
{
    return text ? JsonValue(*text) : JsonValue();
}

JsonValue numberOrNull(const std::optional<double>& number)
{
    // The presence test must stay on the left: dereferencing an empty optional is undefined.
    return number && std::isfinite(*number) ? JsonValue(*number) : JsonValue();
}

} // namespace velk::record
