/*
 * Converts a window config to and from the JSON map that travels between windows. Reading is
 * strict: the first entry of the wrong type raises a WindowTypeError that names its key. Values
 * are not checked for range here, so a width of -5 is read without complaint.
 */
#include "core/desktop_window_kit/window_config.h"

#include "core/desktop_window_kit/window_errors.h"

namespace velk {

namespace {

[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw WindowTypeError(
        QStringLiteral("Window config \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

QString requiredString(const JsonValue& map, const char* key)
{
    const auto value = map[QString::fromLatin1(key)].asString();
    if (!value)
        wrongType(key, "a string");
    return *value;
}

double requiredNumber(const JsonValue& map, const char* key)
{
    const auto value = map[QString::fromLatin1(key)].asDouble();
    if (!value)
        wrongType(key, "a number");
    return *value;
}

} // namespace

WindowConfig WindowConfig::fromJson(const JsonValue& map)
{
    if (!map.isObject())
        throw WindowTypeError(QStringLiteral("Window config must be a map"));
    WindowConfig config;
    config.type = requiredString(map, "type");
    config.title = requiredString(map, "title");
    config.businessId = requiredString(map, "businessId");
    config.width = requiredNumber(map, "width");
    config.height = requiredNumber(map, "height");
    // Only a true boolean selects alwaysNew; with false, or a value that is no boolean, the window
    // is reused by key.
    config.policy =
        map[u"alwaysNew"].asBool() == true ? WindowOpenPolicy::alwaysNew : WindowOpenPolicy::reuseByKey;
    const JsonValue& arguments = map[u"arguments"];
    if (!arguments.isObject())
        wrongType("arguments", "a map");
    config.arguments = arguments;
    return config;
}

// Writes the keys that fromJson reads. Arguments that are not an object become an empty one,
// because fromJson would refuse anything else.
JsonValue WindowConfig::toJson() const
{
    return JsonValue::object({
        {QStringLiteral("type"), type},
        {QStringLiteral("title"), title},
        {QStringLiteral("businessId"), businessId},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
        {QStringLiteral("alwaysNew"), policy == WindowOpenPolicy::alwaysNew},
        {QStringLiteral("arguments"), arguments.isObject() ? arguments : JsonValue::object()},
    });
}

} // namespace velk
